// The appliers of received documents run as the dispatch runs them: on a transaction of the test database,
// with the object's link read first, committed only on success.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/db/repository/sync_local.h"
#include "orlix/db/transaction.h"
#include "sync/domain/entity_links.h"
#include "sync/sync_domain_fixture.h"

namespace orlix::sync::testing {

class RemoteApplyTest : public SyncDomainTest {
 protected:
  // Runs `apply(link, conn)` on a transaction with the (scope, object id) link, committing on success.
  template <class Apply>
  domain::DomainResult<void> in_transaction(std::string_view object_id, Apply apply) {
    auto link = db::LocalSyncRepository().find_link_by_object_id(conn(), kScope, object_id);
    EXPECT_TRUE(link);
    auto tx = db::Transaction::begin(conn());
    EXPECT_TRUE(tx);
    domain::DomainResult<void> applied = apply(*link, conn());
    if (applied) {
      EXPECT_TRUE(tx->commit());
    }
    return applied;
  }

  std::optional<db::sync_entity_link::Model> link_of(std::string_view object_id) {
    auto link = db::LocalSyncRepository().find_link_by_object_id(conn(), kScope, object_id);
    EXPECT_TRUE(link);
    return *link;
  }
  // The column `v` of the first row of `sql` as text, whatever its type; "<none>" without a row, "<null>".
  std::string value(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    return scalar("SELECT CAST(v AS TEXT) AS v FROM (" + std::string(sql) + ")", params);
  }
  std::string count(std::string_view table) { return value("SELECT COUNT(*) AS v FROM " + std::string(table)); }
};

}  // namespace orlix::sync::testing
