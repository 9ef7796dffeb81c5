/*
 * Feeds JSON texts to the readers of the list-operation and project-operation results and compares
 * each outcome with one expected string. A row of a table holds a case name, a reader function,
 * the input and the expected rendering, where "ok:" precedes the value as read and "err:" precedes
 * the message with its line and column. The two small wrappers turn the differently typed results
 * into plain strings, so that one parameterized test body serves both tables. Nothing is shared or
 * kept between cases, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "orlix/ai/list_operations_result.h"
#include "orlix/ai/project_operations_result.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::ReadCase;

class OperationsRead : public ::testing::TestWithParam<ReadCase> {};
// The row brings its own reader, so a new case needs only a new table entry. Because the full
// string is compared, a change to a message, a column, the key order or the number format fails
// the case.
TEST_P(OperationsRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Both wrappers have the same signature, string_view in and std::string out, which is what lets a
// row hold either one as its reader.
std::string read_lists(std::string_view text) { return json::testing::render(read_list_operations_result(text)); }
std::string read_projects(std::string_view text) {
  return json::testing::render(read_project_operations_result(text));
}

// Columns count from 1 and point at the last character consumed when the error arose. In
// `{"operations":null` the null ends at character 18, hence column 18. The duplicate `item` is
// reported at column 53, the end of the second key, so before its value is read. The rows also fix
// these rules: absent optional keys read as null, unknown keys such as `reason` are dropped, an
// unknown `list_type` is kept as text while an unknown action is an error, and an array form must
// hold all its elements, trailing optional ones included.
const ReadCase kListCases[] = {
    {"shopping_additions", read_lists,
     R"({"operations":[{"action":"add_item","list":"Courses","item":"lait","list_type":"shopping"},
                       {"action":"add_item","list":"Courses","item":"œufs","list_type":"shopping"}],"confidence":0.9})",
     R"(ok:{"operations":[{"action":"add_item","list":"Courses","item":"lait","list_type":"shopping"},{"action":"add_item","list":"Courses","item":"œufs","list_type":"shopping"}],"confidence":0.9})"},
    {"clear_completed_alone", read_lists, R"({"operations":[{"action":"clear_completed"}],"confidence":1})",
     R"(ok:{"operations":[{"action":"clear_completed","list":null,"item":null,"list_type":null}],"confidence":1.0})"},
    {"every_action", read_lists,
     R"({"operations":[{"action":"complete_item"},{"action":"uncomplete_item"},{"action":"delete_item"},{"action":"create_list"}],"confidence":0.5})",
     R"(ok:{"operations":[{"action":"complete_item","list":null,"item":null,"list_type":null},{"action":"uncomplete_item","list":null,"item":null,"list_type":null},{"action":"delete_item","list":null,"item":null,"list_type":null},{"action":"create_list","list":null,"item":null,"list_type":null}],"confidence":0.5})"},
    {"list_type_kept_as_received", read_lists,
     R"({"operations":[{"action":"create_list","list":"Épicerie","list_type":"groceries","reason":"asked"}],"confidence":0.8})",
     R"(ok:{"operations":[{"action":"create_list","list":"Épicerie","item":null,"list_type":"groceries"}],"confidence":0.8})"},
    {"empty_operations", read_lists, R"({"operations":[],"confidence":0})", R"(ok:{"operations":[],"confidence":0.0})"},
    {"null_operations", read_lists, R"({"operations":null,"confidence":0})",
     R"(err:invalid type: null, expected a sequence at line 1 column 18)"},
    {"action_with_capital", read_lists, R"({"operations":[{"action":"Add_item"}],"confidence":1})",
     R"(err:unknown variant `Add_item`, expected one of `add_item`, `complete_item`, `uncomplete_item`, `delete_item`, `create_list`, `clear_completed` at line 1 column 35)"},
    {"shortened_action", read_lists, R"({"operations":[{"action":"add"}],"confidence":1})",
     R"(err:unknown variant `add`, expected one of `add_item`, `complete_item`, `uncomplete_item`, `delete_item`, `create_list`, `clear_completed` at line 1 column 30)"},
    {"missing_action", read_lists, R"({"operations":[{"item":"pain"}],"confidence":1})",
     R"(err:missing field `action` at line 1 column 30)"},
    {"array_form_in_full", read_lists, R"({"operations":[["add_item","Lecture","Dune",null]],"confidence":1})",
     R"(ok:{"operations":[{"action":"add_item","list":"Lecture","item":"Dune","list_type":null}],"confidence":1.0})"},
    {"array_form_short_of_an_optional", read_lists, R"({"operations":[["add_item","Lecture","Dune"]],"confidence":1})",
     R"(err:invalid length 3, expected struct ListOperation with 4 elements at line 1 column 44)"},
    {"missing_confidence", read_lists, R"({"operations":[]})", R"(err:missing field `confidence` at line 1 column 17)"},
    {"answer_as_array_short", read_lists, R"([[]])",
     R"(err:invalid length 1, expected struct ListOperationsResult with 2 elements at line 1 column 4)"},
    {"duplicate_key", read_lists, R"({"operations":[{"action":"add_item","item":"a","item":"b"}],"confidence":1})",
     R"(err:duplicate field `item` at line 1 column 53)"},
};
// The prefix becomes part of the full test name. Names such as `missing_confidence` and
// `empty_operations` occur in both tables and stay distinct only through it; within one table a
// name must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ListOperations, OperationsRead, ::testing::ValuesIn(kListCases), json::testing::case_name);

// Here `confidence` is required in each operation as well as in the answer: the column 61 of
// `missing_confidence` is the closing brace of the inner object, although the outer value is
// present. When several fields are missing, the first declared one is named, so `action` is
// reported before `project_name`. An action may also be written as an object with a null value,
// `{"archive":null}`, but not with `true`. The optional `project_hint` can be left out of an
// object, yet the two-element array `[[],0.4]` is refused because three elements are expected.
const ReadCase kProjectCases[] = {
    {"create_and_link", read_projects,
     R"({"operations":[{"action":"create","project_name":"Déménagement","description":"Carton, bail, EDF","status":"active","health":"green","confidence":0.85},
                       {"action":"link","project_name":"Atlas","confidence":0.6}],"confidence":0.8,"project_hint":"Déménagement"})",
     R"(ok:{"operations":[{"action":"create","project_name":"Déménagement","description":"Carton, bail, EDF","status":"active","health":"green","confidence":0.85},{"action":"link","project_name":"Atlas","description":null,"status":null,"health":null,"confidence":0.6}],"confidence":0.8,"project_hint":"Déménagement"})"},
    {"status_and_health_kept_as_received", read_projects,
     R"({"operations":[{"action":"update","project_name":"Atlas","status":"paused","health":"amber","confidence":1}],"confidence":1})",
     R"(ok:{"operations":[{"action":"update","project_name":"Atlas","description":null,"status":"paused","health":"amber","confidence":1.0}],"confidence":1.0,"project_hint":null})"},
    {"null_status_equals_absent", read_projects,
     R"({"operations":[{"action":"archive","project_name":"Atlas","status":null,"confidence":0.7}],"confidence":0.7})",
     R"(ok:{"operations":[{"action":"archive","project_name":"Atlas","description":null,"status":null,"health":null,"confidence":0.7}],"confidence":0.7,"project_hint":null})"},
    {"action_in_object_form", read_projects,
     R"({"operations":[{"action":{"archive":null},"project_name":"Atlas","confidence":1}],"confidence":1})",
     R"(ok:{"operations":[{"action":"archive","project_name":"Atlas","description":null,"status":null,"health":null,"confidence":1.0}],"confidence":1.0,"project_hint":null})"},
    {"action_in_object_form_with_true", read_projects,
     R"({"operations":[{"action":{"archive":true},"project_name":"Atlas","confidence":1}],"confidence":1})",
     R"(err:invalid type: boolean `true`, expected unit at line 1 column 40)"},
    {"unknown_action", read_projects, R"({"operations":[{"action":"delete","project_name":"Atlas","confidence":1}],"confidence":1})",
     R"(err:unknown variant `delete`, expected one of `create`, `update`, `link`, `archive`, `reactivate` at line 1 column 33)"},
    {"missing_confidence", read_projects, R"({"operations":[{"action":"reactivate","project_name":"Atlas"}],"confidence":1})",
     R"(err:missing field `confidence` at line 1 column 61)"},
    {"missing_fields_in_declared_order", read_projects, R"({"operations":[{"confidence":1}],"confidence":1})",
     R"(err:missing field `action` at line 1 column 31)"},
    {"confidence_as_text", read_projects,
     R"({"operations":[{"action":"link","project_name":"Atlas","confidence":"0.9"}],"confidence":1})",
     R"(err:invalid type: string "0.9", expected f32 at line 1 column 73)"},
    {"null_project_name", read_projects, R"({"operations":[{"action":"link","project_name":null,"confidence":1}],"confidence":1})",
     R"(err:invalid type: null, expected a string at line 1 column 51)"},
    {"array_form_short_of_an_optional", read_projects,
     R"({"operations":[["link","Atlas",null,null,null]],"confidence":1})",
     R"(err:invalid length 5, expected struct ProjectOperation with 6 elements at line 1 column 46)"},
    {"array_form_in_full", read_projects, R"({"operations":[["link","Atlas",null,null,null,1]],"confidence":1})",
     R"(ok:{"operations":[{"action":"link","project_name":"Atlas","description":null,"status":null,"health":null,"confidence":1.0}],"confidence":1.0,"project_hint":null})"},
    {"answer_as_array_without_hint", read_projects, R"([[],0.4])",
     R"(err:invalid length 2, expected struct ProjectOperationsResult with 3 elements at line 1 column 8)"},
    {"empty_operations", read_projects, R"({"operations":[],"confidence":0.1})",
     R"(ok:{"operations":[],"confidence":0.1,"project_hint":null})"},
};
// The same fixture is instantiated a second time, which gtest permits as long as the prefix
// differs from the first.
INSTANTIATE_TEST_SUITE_P(ProjectOperations, OperationsRead, ::testing::ValuesIn(kProjectCases),
                         json::testing::case_name);

}  // namespace
}  // namespace orlix::ai
