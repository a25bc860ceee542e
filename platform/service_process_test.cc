// ServiceProcess with stand-in programs (shell scripts): the first line decides, every failure is
// reported and leaves no child behind, stopping reports how the child ended.
#include "platform/service_process.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tarvola {
namespace {

ServiceProcessOptions shell(const std::string& script) {
  ServiceProcessOptions o;
  o.argv = {"/bin/sh", "-c", script};
  o.startTimeout = std::chrono::milliseconds(2000);
  return o;
}

TEST(ServiceProcess, TheListeningLineGivesHostAndPortAndSigtermStopsIt) {
  const std::string errFile = testing::TempDir() + "service_process_stderr.log";
  std::filesystem::remove(errFile);
  ServiceProcessOptions o = shell("echo 'a note' >&2; echo 'listening on 127.0.0.1:4711'; exec sleep 30");
  o.stderrFile = errFile;
  std::string error;
  auto p = ServiceProcess::start(o, &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->host(), "127.0.0.1");
  EXPECT_EQ(p->port(), 4711);
  const int status = p->terminate();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(p->terminate(), -1) << "already reaped";
  std::stringstream text;
  text << std::ifstream(errFile).rdbuf();
  EXPECT_EQ(text.str(), "a note\n");
}

// The child gets only its standard streams: a socket of the parent's made without close-on-exec
// would otherwise stay open in it. The embedded service (dieWithParent) has its own process group,
// so a Ctrl-C meant for the game does not stop it under the game's last writes.
TEST(ServiceProcess, TheChildInheritsNoDescriptorAndTheEmbeddedOneItsOwnGroup) {
  const int socketOfTheParent = ::socket(AF_INET, SOCK_STREAM, 0);  // no SOCK_CLOEXEC, as Asio makes them
  ASSERT_GE(socketOfTheParent, 3);
  for (bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "plain");
    const std::string report = testing::TempDir() + "service_process_fds.txt";
    std::filesystem::remove(report);
    // ls runs in the background, where only it opens the listing: for a command in the foreground
    // (or a pipeline) the shell itself holds extra descriptors for a moment, and ls could list them.
    const std::string listing = testing::TempDir() + "service_process_fds.raw";
    ServiceProcessOptions o = shell("ls /proc/$$/fd > " + listing + " & wait; tr '\\n' ' ' < " + listing + " > " +
                                    report + "; echo >> " + report +
                                    "; cut -d' ' -f5 /proc/$$/stat >> " + report +
                                    "; echo 'listening on 127.0.0.1:1'; exec sleep 30");
    o.dieWithParent = embedded;
    std::string error;
    auto p = ServiceProcess::start(o, &error);
    ASSERT_TRUE(p) << error;
    std::stringstream text;
    text << std::ifstream(report).rdbuf();
    std::string fds, group;
    std::getline(text, fds);
    std::getline(text, group);
    EXPECT_EQ(fds, "0 1 2 ") << "descriptors of the child";
    const pid_t childGroup = static_cast<pid_t>(std::stol(group));
    EXPECT_EQ(childGroup == ::getpgrp(), !embedded) << childGroup;
    p->terminate();
  }
  ::close(socketOfTheParent);
}

TEST(ServiceProcess, AChildThatIgnoresSigtermIsKilledAfterTheGrace) {
  std::string error;
  auto p = ServiceProcess::start(shell("trap '' TERM; echo 'listening on [::1]:9'; while :; do sleep 1; done"), &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->host(), "[::1]");
  const int status = p->terminate(std::chrono::milliseconds(200));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(ServiceProcess, EveryWayOfNotStartingIsAnError) {
  struct Case {
    const char* what;
    ServiceProcessOptions options;
  } cases[] = {
      {"exits at once", shell("exit 3")},
      {"another first line", shell("echo hello; exec sleep 30")},
      {"no port", shell("echo 'listening on 127.0.0.1'; exec sleep 30")},
      {"port 0", shell("echo 'listening on 127.0.0.1:0'; exec sleep 30")},
      {"port too big", shell("echo 'listening on 127.0.0.1:70000'; exec sleep 30")},
      {"port not a number", shell("echo 'listening on 127.0.0.1:80a'; exec sleep 30")},
      {"silent past the timeout", shell("exec sleep 30")},
      {"no such program", ServiceProcessOptions{{"/nonexistent/tarvola-db"}, "", false, std::chrono::seconds(2)}},
      {"no program at all", ServiceProcessOptions{}},
  };
  cases[6].options.startTimeout = std::chrono::milliseconds(200);
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ServiceProcess::start(c.options, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Every child was reaped: none is left to wait for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ServiceProcess, Kill9EndsItAtOnce) {
  std::string error;
  auto p = ServiceProcess::start(shell("echo 'listening on 127.0.0.1:5'; exec sleep 30"), &error);
  ASSERT_TRUE(p) << error;
  const pid_t pid = p->pid();
  p->kill9();
  EXPECT_EQ(::kill(pid, 0), -1) << "the child is gone";
  EXPECT_EQ(p->terminate(), -1);
}

}  // namespace
}  // namespace tarvola
