// tarvola-db as a program on its own: what a bad command line is told, and one owner per data
// directory (a second service on the same --data is refused, and the first loses nothing).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "server/journal_store.h"
#include "server/testing/server_process.h"
#include "server/testing/test_client.h"

namespace tarvola::server::testing {
namespace {

struct Finished {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs tarvola-db to its end (it must end by itself: every case here is refused at start-up).
Finished runService(const std::vector<std::string>& args) {
  std::string command = "'" + serviceProgramPath() + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1 </dev/null";
  Finished run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ServiceCommandLine, RefusalsNameTheProgramTheReasonAndTheUsage) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"--listen", "127.0.0.1:0"}, "--data DIR is required"},
      {{"--data", data, "--bogus"}, "unrecognised option '--bogus'"},
      {{"--data", data, "--max-depth", "40"}, "--max-depth must be 1..32"},
      {{"--data", data, "--listen", "localhost:7420"}, "--listen: expected HOST:PORT with a numeric address"},
      {{"--data", data, "--listen", "127.0.0.1:70000"}, "got '127.0.0.1:70000'"},
      {{"--data", data, "--login-threads", "due"}, "login-threads"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args.back());
    const Finished run = runService(k.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output.rfind("tarvola-db: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(k.reason), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nusage: tarvola-db --listen HOST:PORT --data DIR [options]"), std::string::npos)
        << run.output;
  }
}

TEST(ServiceCommandLine, ASecondServiceOnTheSameDataIsRefusedAndTheFirstLosesNothing) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  // Rules that let any signed-in device write: this test is about the directory, not access.
  const std::string rules = dir.path() + "/open-rules.json";
  std::ofstream(rules) << R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})";
  auto valueOf = [](TestClient& client) { return client.request({{"op", "get"}, {"path", "stanza/anna/n"}})["value"]; };

  ServerProcess first(data, {"--rules", rules});
  TestClient writer(first.port());
  const std::string credential = writer.helloAndSignIn();
  ASSERT_EQ(writer.request({{"op", "set"}, {"path", "stanza/anna/n"}, {"value", 1}})["op"], "ack");

  const Finished second = runService({"--listen", "127.0.0.1:0", "--data", data, "--rules", rules});
  EXPECT_EQ(second.exitCode, kExitDataDirectoryInUse);
  EXPECT_NE(second.output.find("tarvola-db: the data directory " + data + " is in use by another tarvola-db (pid " +
                               std::to_string(first.pid()) + ")"),
            std::string::npos)
      << second.output;
  EXPECT_EQ(second.output.find("listening on"), std::string::npos) << second.output;

  // The first still answers and still takes writes.
  EXPECT_EQ(valueOf(writer), 1);
  ASSERT_EQ(writer.request({{"op", "set"}, {"path", "stanza/anna/n"}, {"value", 2}})["op"], "ack");
  EXPECT_EQ(first.terminate(), 0);
  // Once it has gone, the directory is free again, with everything the first kept.
  ServerProcess third(data, {"--rules", rules});
  TestClient after(third.port());
  after.helloAndSignIn(credential);
  EXPECT_EQ(valueOf(after), 2);
}

}  // namespace
}  // namespace tarvola::server::testing
