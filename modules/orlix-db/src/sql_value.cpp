/*
 * Gives the upper-case name of each storage class; a value outside the listed enumerators falls
 * past the switch to "NULL".
 */
#include "orlix/db/sql_value.h"

namespace orlix::db {

const char* to_string(StorageClass c) {
  switch (c) {
    case StorageClass::Null: return "NULL";
    case StorageClass::Integer: return "INTEGER";
    case StorageClass::Real: return "REAL";
    case StorageClass::Text: return "TEXT";
    case StorageClass::Blob: return "BLOB";
  }
  return "NULL";
}

}  // namespace orlix::db
