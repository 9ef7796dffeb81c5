// A program that links GTK exports its symbols (the toolkit's module loader asks for it). The functions that
// Orlix defines under a library's own names, to load that library at their first call, must not be among them:
// the toolkit and the other libraries of the process would take those names for the library's and call our
// forwarders instead. A process-wide lookup of each name finds the library itself, or nothing when the process
// has not loaded it, and never this program.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace orlix::testing {
namespace {

int an_address_in_this_program() { return 0; }

TEST(ForwardingFunctions, StayPrivateToTheProgram) {
  Dl_info program{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&an_address_in_this_program), &program), 0);
  // One function of each library that is loaded at first use.
  const char* const names[] = {"XOpenDisplay",  "XTestFakeKeyEvent", "XFixesSelectSelectionInput",
                               "notify_init",   "atspi_init",        "dbus_bus_register",
                               "pa_context_new", "curl_easy_init",   "SSL_new",
                               "EVP_sha256"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    void* found = dlsym(RTLD_DEFAULT, name);
    if (found == nullptr) continue;
    Dl_info where{};
    ASSERT_NE(dladdr(found, &where), 0);
    EXPECT_NE(where.dli_fbase, program.dli_fbase) << "found in " << where.dli_fname;
  }
}

}  // namespace
}  // namespace orlix::testing
