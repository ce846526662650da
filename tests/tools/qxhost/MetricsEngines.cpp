/*
 * Runs promtool, a node exporter and a Prometheus server as real programs and reads their answers
 * back for tests. LoopbackServer holds the shared life cycle: its constructor picks a port, forks
 * the program and polls it over HTTP, and its destructor kills and reaps it. NodeExporter and
 * PrometheusServer only add arguments, a ready path and a log file. Their requests end in Get,
 * which makes one bounded connection per call; Body turns a bad answer into a test failure. The
 * remaining functions write input files or pick values out of text, and keep no state between
 * calls.
 */
#include "tests/tools/qxhost/MetricsEngines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/tools/qxhost/QxhostProcess.h"
#include "tools/common/UniqueFd.h"

namespace qxhosttest {

namespace {

// Checked before each read, so the text can pass this by less than one buffer. An answer that
// reaches it counts as no answer, even if it was complete.
constexpr std::size_t kMaxAnswer = 8 * 1024 * 1024;
// Applies to each attempt on its own, so a server that never gets ready costs about three times
// this before the constructor returns.
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr int kStartAttempts = 3;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Port 0 in the zeroed address makes the kernel choose a free port at bind; getsockname then reads
// the choice back into the same address.
int FreeLoopbackPort() {
  const qxtools::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

namespace {

// One HTTP/1.0 GET to 127.0.0.1, every step bounded in time and size; the whole
// answer, or nothing when the port does not answer.
std::optional<std::string> Get(int port, const std::string& path) {
  const qxtools::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return std::nullopt;
  // The five seconds hold for each blocking call, not for the exchange as a whole. On Linux the
  // send timeout bounds connect as well.
  timeval limit{5, 0};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  // HTTP/1.0 with a closing connection lets the end of the stream mark the end of the body, so the
  // loop below needs neither a content length nor chunk decoding.
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // Without MSG_NOSIGNAL a peer that has already closed would raise SIGPIPE and end the whole test
  // program. A partial send counts as a failure.
  if (::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    return std::nullopt;
  }
  std::string answer;
  char buffer[65536];
  while (answer.size() < kMaxAnswer) {
    const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (got < 0) return std::nullopt;
    if (got == 0) return answer;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

// `value` as it stands in a label: backslash, quote and line feed escaped.
std::string Escaped(const std::string& value) {
  std::string text;
  for (char c : value) {
    if (c == '\\' || c == '"') text += '\\';
    text += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return text;
}

}  // namespace

std::string MissingEngine(const std::string& path, const std::string& package) {
  if (::access(path.c_str(), X_OK) == 0) return "";
  return path + " is not installed: install the Debian package " + package + " (scripts/setup-deps.sh does)";
}

PromtoolVerdict CheckWithPromtool(const std::string& exposition, const std::string& scratch) {
  const std::string input = scratch + "/promtool-input.prom";
  const std::string output = scratch + "/promtool-output.txt";
  // The temporary stream is closed at the end of this statement, so the shell below finds the
  // complete input on disk.
  std::ofstream(input, std::ios::binary) << exposition;
  const std::string command = QxhostProcess::Quote(QX_PROMTOOL_PATH) + " check metrics <" +
                              QxhostProcess::Quote(input) + " >" + QxhostProcess::Quote(output) + " 2>&1";
  const int status = std::system(command.c_str());
  PromtoolVerdict verdict;
  // A failed std::system gives -1, which WIFEXITED does not take for a normal exit, so promtool
  // then counts as not accepting.
  verdict.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  verdict.output = ReadAll(output);
  return verdict;
}

// Scans line by line and returns the first sample that fits. HELP and TYPE lines start with "#"
// and so fail the name comparison.
std::optional<double> SampleValue(const std::string& exposition, const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& labels) {
  std::istringstream lines(exposition);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size()) continue;
    // The character after the name must end it: looking for "x_a" must not stop at "x_a_total",
    // where an underscore follows.
    const char next = line[name.size()];
    if (next != '{' && next != ' ') continue;
    // Label values may hold spaces, so the value is sought from the end: x_a{k="a b"} 3 gives 3.
    // This takes the line to end in its value, with no timestamp after it.
    const std::size_t valueAt = line.rfind(' ');
    const std::string labelText = line.substr(name.size(), valueAt - name.size());
    bool matches = true;
    for (const auto& [key, value] : labels) {
      const std::string wanted = key + "=\"" + Escaped(value) + "\"";
      const std::size_t at = labelText.find(wanted);
      // The character before the match must open the list or separate two labels; otherwise the
      // key "k" would also be found inside xk="1".
      matches = matches && at != std::string::npos && (labelText[at - 1] == '{' || labelText[at - 1] == ',');
    }
    if (matches) return std::strtod(line.c_str() + valueAt + 1, nullptr);
  }
  return std::nullopt;
}

bool HasFamily(const std::string& exposition, const std::string& name) {
  return SampleValue(exposition, name).has_value();
}

qxtools::UniqueFd HoldUpdateLock(const std::filesystem::path& runFolder, const std::string& record) {
  std::filesystem::create_directories(runFolder);
  const std::string path = (runFolder / "update.lock").string();
  // The record is written and the stream closed before the lock is taken, so whoever finds the
  // lock held also finds its record.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << record;
  qxtools::UniqueFd lock(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct flock request {};
  // Start and length stay 0 from the initializer, which covers the whole file however long it
  // grows. l_pid must be 0 too, as open file description locks demand.
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  // This kind of lock belongs to the open file description rather than the process, so closing
  // another descriptor of the file does not drop it. The call does not wait for a holder.
  if (!lock || ::fcntl(lock.get(), F_OFD_SETLK, &request) != 0) {
    ADD_FAILURE() << "cannot hold " << path;
    return qxtools::UniqueFd();
  }
  return lock;
}

LoopbackServer::LoopbackServer(std::vector<std::string> argv, const std::string& readyPath, const std::string& log)
    : log_(log) {
  for (int attempt = 0; attempt < kStartAttempts && !Start(argv, readyPath); ++attempt) {
  }
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop() {
  // The guard matters beyond repeated calls: kill with 0 or -1 would signal the test's own process
  // group or every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool LoopbackServer::Start(const std::vector<std::string>& argvWithPort, const std::string& readyPath) {
  port_ = FreeLoopbackPort();
  if (port_ == 0) return false;
  // A fresh copy for each attempt keeps "{port}" in the caller's list, so that the next attempt
  // can put in its own port.
  std::vector<std::string> argv = argvWithPort;
  for (std::string& a : argv) {
    if (const std::size_t at = a.find("{port}"); at != std::string::npos) a.replace(at, 6, std::to_string(port_));
  }
  // These pointers lead into the strings of argv, so they are gathered only after the ports are in
  // place. execv needs the closing null.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) return false;
  // The child leaves by _exit, which skips the exit handlers and buffered output copied from the
  // test program. Appending to the log keeps what earlier attempts wrote.
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || log < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < end) {
    // A program that exits early, say because its port was taken, ends the attempt at once. It is
    // reaped here, so the pid is cleared lest Stop signal a process that has since got the same
    // number.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (const std::optional<std::string> answer = Get(port_, readyPath); answer && answer->compare(9, 3, "200") == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

std::optional<std::string> LoopbackServer::Body(const std::string& path) const {
  const std::optional<std::string> answer = Get(port_, path);
  if (!answer) {
    ADD_FAILURE() << "no answer on 127.0.0.1:" << port_ << path;
    return std::nullopt;
  }
  const std::size_t headerEnd = answer->find("\r\n\r\n");
  // Both prefixes are nine characters long, so passing this check also guarantees that offset 9,
  // where the status code starts, lies within the answer.
  if (answer->compare(0, 9, "HTTP/1.0 ") != 0 && answer->compare(0, 9, "HTTP/1.1 ") != 0) {
    ADD_FAILURE() << "not an HTTP answer: " << answer->substr(0, 200);
    return std::nullopt;
  }
  if (answer->compare(9, 3, "200") != 0 || headerEnd == std::string::npos) {
    ADD_FAILURE() << "127.0.0.1:" << port_ << path << " answered: " << answer->substr(0, 200);
    return std::nullopt;
  }
  return answer->substr(headerEnd + 4);
}

std::string LoopbackServer::Log() const { return ReadAll(log_); }

NodeExporter::NodeExporter(const std::string& folder, const std::string& scratch)
    : server_({QX_NODE_EXPORTER_PATH, "--collector.disable-defaults", "--collector.textfile",
               "--collector.textfile.directory=" + folder, "--web.listen-address=127.0.0.1:{port}"},
              "/", scratch + "/node-exporter.log") {}

namespace {

// The rules path is written as a JSON string, which YAML reads as a quoted scalar, so spaces or
// quotes in it do no harm. Targets go in as they are.
std::string PrometheusConfig(const std::vector<std::string>& targets, const std::string& rulesFile) {
  std::string config =
      "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n"
      "rule_files:\n  - " + nlohmann::json(rulesFile).dump() + "\n"
      "scrape_configs:\n  - job_name: node\n    static_configs:\n      - targets:\n";
  for (const std::string& target : targets) config += "          - " + target + "\n";
  return config;
}

std::string PercentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // A plain char may be negative, which std::isalnum does not allow and which would spoil the
    // table index. As a byte, 0xC3 becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

// Called while the server's arguments are being put together, so the file is there before the
// process starts.
std::string WrittenConfig(const std::string& scratch, const std::vector<std::string>& targets,
                          const std::string& rulesFile) {
  const std::string path = scratch + "/prometheus.yml";
  std::ofstream(path, std::ios::binary) << PrometheusConfig(targets, rulesFile);
  return path;
}

}  // namespace

PrometheusServer::PrometheusServer(const std::vector<std::string>& targets, const std::string& rulesFile,
                                   const std::string& scratch)
    : server_({QX_PROMETHEUS_PATH, "--config.file=" + WrittenConfig(scratch, targets, rulesFile),
               "--storage.tsdb.path=" + scratch + "/tsdb", "--web.listen-address=127.0.0.1:{port}",
               "--log.level=warn"},
              "/-/ready", scratch + "/prometheus.log") {}

nlohmann::json PrometheusServer::Api(const std::string& path) const {
  const std::optional<std::string> body = server_.Body("/api/v1/" + path);
  if (!body) return nullptr;
  // With exceptions off, malformed text yields a discarded value; that is no object, so it takes
  // the failure branch below.
  const nlohmann::json answer = nlohmann::json::parse(*body, nullptr, false);
  if (!answer.is_object() || answer.value("status", "") != "success") {
    ADD_FAILURE() << "/api/v1/" << path << ": " << body->substr(0, 500);
    return nullptr;
  }
  return answer["data"];
}

nlohmann::json PrometheusServer::Query(const std::string& promql) const {
  const nlohmann::json data = Api("query?query=" + PercentEncoded(promql));
  // A failed request has already been reported by Api, so its null is just passed on.
  return data.is_object() ? data["result"] : nlohmann::json();
}

std::string WithShortFor(const std::string& rules, int seconds) {
  std::istringstream lines(rules);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("for: ");
    // Only a line whose first text is "for: " changes, so the words inside an expression or
    // annotation stay. With 2 seconds, "    for: 5m" becomes "    for: 2s", its indentation kept.
    if (at != std::string::npos && line.find_first_not_of(' ') == at) {
      line = line.substr(0, at) + "for: " + std::to_string(seconds) + "s";
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace qxhosttest
