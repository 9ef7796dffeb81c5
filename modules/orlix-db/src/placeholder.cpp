namespace orlix::db {}
