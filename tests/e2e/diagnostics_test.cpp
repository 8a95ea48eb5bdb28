// Diagnostics of the built server as the protocol client library that editors'
// clients are built on receives them (diagnostics_session.mjs, run by Node).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace diagnostics_test {

struct Finished {
  int status = -1;
  std::string output;  // standard output and standard error together
};

Finished run(const std::string& command) {
  Finished r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) r.output.append(buffer.data(), n);
  r.status = ::pclose(pipe);
  return r;
}

TEST(E2eDiagnostics, PushedAndPulledThroughTheClientLibrary) {
#ifndef TARVEK_NODE
  GTEST_SKIP() << "node was not found when the tests were configured";
#else
  const std::string command = std::string("cd '") + TARVEK_E2E_DIR + "' && '" + TARVEK_NODE +
                              "' diagnostics_session.mjs '" + TARVEK_SERVER_PATH + "'";
  const Finished r = run(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
#endif
}

}  // namespace diagnostics_test
