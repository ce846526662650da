// qxhost update and check with a key installed under /etc/qxhost in this test
// program's own mount namespace (its /etc an overlay in a tmpfs): the refusals
// come before the plug-in sees the file, with the refused exit status, and the
// record keeps the verdict; qxfw inspect --key judges the same way offline.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/PrivateMounts.h"
#include "tests/support/TempDir.h"
#include "tests/tools/qxhost/LogSockets.h"
#include "tests/tools/qxhost/MetricsEngines.h"
#include "tests/tools/qxhost/QxhostProcess.h"
#include "tests/tools/signature/MinisignKey.h"

namespace {

namespace fs = std::filesystem;
using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;
using signaturetest::MinisignKey;

constexpr const char kKeys[] = "/etc/qxhost/trusted-keys.d";
constexpr const char kComment[] = "QX C-7200 firmware 21.8.1f1";
// The exit status expected of both qxhost and qxfw inspect when a signature or the key folder is
// refused.
constexpr int kRefused = 5;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One namespace for the whole program: every qxhost it starts sees its /etc.
struct Machine {
  // Handed to EnterNamespaceWithOwnEtc as the place for the private /etc, so it has to live as
  // long as the tests do.
  qxtest::TempDir scratch{"qx-signed-etc"};
  // Empty once the namespace is ready; otherwise the reason every test of the suite is skipped.
  // The two keys are made only when it is empty.
  std::string problem;
  std::unique_ptr<MinisignKey> trusted;
  std::unique_ptr<MinisignKey> stranger;
};
std::unique_ptr<Machine> machine;

// Puts back the one good key setup, whatever the test before did to it. The caller must already be
// in the private namespace, since this deletes and rebuilds /etc/qxhost.
void InstallTrustedKey() {
  fs::remove_all("/etc/qxhost");
  fs::create_directories(kKeys);
  // Modes are set explicitly because those given at creation depend on the umask, and qxhost
  // refuses a key folder that others may write to.
  fs::permissions("/etc/qxhost", fs::perms(0755));
  fs::permissions(kKeys, fs::perms(0755));
  qxtest::WriteFile(std::string(kKeys) + "/fleet.pub", machine->trusted->publicKeyText());
  fs::permissions(std::string(kKeys) + "/fleet.pub", fs::perms(0644));
}

class SignedUpdate : public ::testing::Test {
 protected:
  // Runs once for the suite: the namespace is entered by the test process itself, and the programs
  // it starts afterwards inherit it. A failure is only noted here, and SetUp() turns it into a
  // skip.
  static void SetUpTestSuite() {
    machine = std::make_unique<Machine>();
    if (geteuid() != 0) {
      machine->problem = "mounting over /etc needs an effective user id of 0";
      return;
    }
    machine->problem = qxtest::EnterNamespaceWithOwnEtc(machine->scratch.Path(""));
    if (!machine->problem.empty()) return;
    machine->trusted = std::make_unique<MinisignKey>();
    machine->stranger = std::make_unique<MinisignKey>();
  }
  static void TearDownTestSuite() {
    machine.reset();
  }

  void SetUp() override {
    if (!machine->problem.empty()) GTEST_SKIP() << machine->problem;
    // Needed before each test, as some of them delete the key folder or spoil its modes and owner.
    InstallTrustedKey();
    host_.SetEnv("SYSLATCH_DIR", host_.Path("latch"));
    host_.Configure("[firmware]\nduration_ms = 0\n");
    ASSERT_FALSE(host_.PackFirmwareFile().empty());
    // The same model and format, a valid FileCRC, another payload and version.
    qxtest::WriteFile(host_.Path("other-payload"), "other image bytes");
    // Packs other.bin, an image that is valid in itself but has other bytes than fw.bin, so a
    // signature made for fw.bin cannot match it.
    const ProcessResult packed =
        host_.RunProgram(QXFW_PATH, {"pack", "--payload", host_.Path("other-payload"), "--format", "4", "--model",
                                     "QX C-7200", "--version", "21.8.2f1", "-o", host_.Path("other.bin")});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }

  // `signer`: "trusted", "legacy" (the trusted key, legacy form), "stranger",
  // "fw" (fw.bin's trusted signature), "garbled", or "" for none.
  void Sign(const std::string& file, const std::string& signer, const std::string& to) const {
    const std::string path = host_.Path(file);
    std::string text;
    if (signer == "trusted" || signer == "legacy") text = machine->trusted->Sign(path, kComment, signer == "legacy");
    if (signer == "stranger") text = machine->stranger->Sign(path, kComment);
    // Signs fw.bin whatever `file` is. With "other" as the file this gives a genuine signature by
    // the trusted key, but over the wrong bytes, which must end as "bad signature" and not as
    // "untrusted key".
    if (signer == "fw") text = machine->trusted->Sign(host_.Path("fw.bin"), kComment);
    if (signer == "garbled") text = "untrusted comment: x\nRWQ!!not base64!!\n";
    // With no signer nothing is written and nothing is removed, so a caller that reuses a name has
    // to delete the old signature first.
    if (!signer.empty()) qxtest::WriteFile(to, text);
  }

  QxhostProcess host_;
};

// One update with its signature and flags, and what must come of it. The exit status also decides
// what the history and the file for the later check must hold.
struct UpdateCase {
  const char* name;
  const char* file;    // fw or other
  const char* signer;  // as Sign() takes it
  std::vector<std::string> flags;
  int exitCode;
  const char* verdict;
  bool named = false;  // the signature elsewhere, named with --signature
};

// --allow-unsigned covers a missing signature and nothing else: the same unsigned file ends with 5
// without the flag and 0 with it, while a bad or malformed signature stays at 5 even with the
// flag.
const UpdateCase kUpdateCases[] = {
    {"Unsigned", "fw", "", {}, kRefused, "no signature"},
    {"UnsignedAllowed", "fw", "", {"--allow-unsigned"}, 0, "no signature"},
    {"RepackedWithAnotherFilesSignature", "other", "fw", {}, kRefused, "bad signature"},
    {"RepackedNotLetThroughByAllowUnsigned", "other", "fw", {"--allow-unsigned"}, kRefused, "bad signature"},
    {"AnotherKey", "fw", "stranger", {}, kRefused, "untrusted key"},
    {"GarbledNotLetThroughByAllowUnsigned", "fw", "garbled", {"--allow-unsigned"}, kRefused, "malformed signature"},
    {"TrustedPrehashed", "fw", "trusted", {}, 0, "verified"},
    {"TrustedLegacy", "fw", "legacy", {}, 0, "verified"},
    {"TrustedNamedWithSignature", "fw", "trusted", {}, 0, "verified", true},
};

TEST_F(SignedUpdate, EachSignatureCaseEndsAsThePolicySays) {
  for (const UpdateCase& row : kUpdateCases) {
    SCOPED_TRACE(row.name);
    QxhostProcess host;  // a fresh controller and history per case
    host.SetEnv("SYSLATCH_DIR", host.Path("latch"));
    host.Configure("[firmware]\nduration_ms = 0\n");
    fs::copy_file(host_.Path(std::string(row.file) + ".bin"), host.Path("file.bin"));
    // Without --signature the tool looks beside the image, for its name plus ".minisig". In the
    // named row nothing lies there, so "verified" can only come from the file the option names.
    const std::string signature = row.named ? host.Path("elsewhere.sig") : host.Path("file.bin.minisig");
    // Signed in the fixture's folder, where fw.bin lies too.
    Sign(std::string(row.file) + ".bin", row.signer, signature);
    std::vector<std::string> args = {"--json", "update", host.Path("file.bin")};
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    if (row.named) args.insert(args.end(), {"--signature", signature});

    const ProcessResult run = host.Run(args);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    const nlohmann::json document = run.Json();
    EXPECT_EQ(document["signature"]["verdict"], row.verdict) << run.out;
    // A refusal must explain itself in the error detail, while an accepted file must really have
    // been applied and not just judged.
    if (row.exitCode == kRefused) {
      EXPECT_TRUE(Contains(document["error"]["detail"].get<std::string>(), "signature: ")) << run.out;
    } else {
      EXPECT_EQ(document["outcome"], "applied") << run.out;
    }
    // True for an unsigned file that was still applied, which is the UnsignedAllowed row.
    // TrustedPrehashed also exits with 0, but its signer is not empty, so it gives false and the
    // warning must be absent.
    const bool letThrough = row.exitCode == 0 && row.signer[0] == '\0';
    EXPECT_EQ(Contains(run.err, "--allow-unsigned lets it through"), letThrough) << run.err;

    // Asked of the same host object, whose state folder holds this case's records, so the last run
    // listed is the update just made.
    const nlohmann::json history = host.Run({"--json", "history"}).Json();
    ASSERT_FALSE(history["runs"].empty()) << history.dump();
    const nlohmann::json& recorded = history["runs"].back();
    EXPECT_EQ(recorded["result"], row.exitCode == 0 ? "applied" : "refused");
    EXPECT_EQ(recorded["signature"]["verdict"], row.verdict);
    EXPECT_EQ(recorded["signature"]["allowed_unsigned"], letThrough);
    // Key id and trusted comment are compared only for a verified signature, where the signer is
    // known to be the trusted key.
    if (std::string(row.verdict) == "verified") {
      EXPECT_EQ(recorded["signature"]["key_id"], machine->trusted->ToolKeyId());
      EXPECT_EQ(recorded["signature"]["trusted_comment"], kComment);
    }
    // The check after the reboot keeps the same verdict with the applied update.
    const std::string toVerify = host.StateRoot() + "/var/lib/qxhost/update-to-verify.json";
    // Only an applied update leaves this file. A refused one must not, or the check after the
    // reboot would wait for a version that was never installed.
    EXPECT_EQ(fs::exists(toVerify), row.exitCode == 0);
    if (row.exitCode == 0) {
      EXPECT_EQ(nlohmann::json::parse(qxtest::ReadFile(toVerify))["signature"], recorded["signature"]);
    }
  }
}

TEST_F(SignedUpdate, CheckShowsTheSignatureAsItsFirstRule) {
  const struct {
    const char* signer;
    int exitCode;
    const char* rule;
  } cases[] = {{"stranger", kRefused, "failed"}, {"trusted", 0, "passed"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.signer);
    // Both rows sign the same image under the same name, so only the signer differs between the
    // refused and the accepted check.
    Sign("fw.bin", row.signer, host_.Path("fw.bin.minisig"));
    const ProcessResult run = host_.Run({"--json", "check", host_.Path("fw.bin")});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    const nlohmann::json document = run.Json();
    // The position matters as well as the outcome: the signature has to be the first entry in the
    // list of rules.
    EXPECT_EQ(document["rules"][0]["rule"], "TrustedSignature") << run.out;
    EXPECT_EQ(document["rules"][0]["outcome"], row.rule) << run.out;
    EXPECT_EQ(document["outcome"], row.exitCode == 0 ? "accepted" : "refused") << run.out;
  }
}

TEST_F(SignedUpdate, WithoutATrustedKeyAnUpdateGoesOnAsBefore) {
  // Takes away the key that SetUp() installed. The change stays in this program's private /etc,
  // and the next SetUp() puts the folder back.
  fs::remove_all("/etc/qxhost");
  const ProcessResult run = host_.Run({"--json", "update", host_.Path("fw.bin")});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const nlohmann::json document = run.Json();
  EXPECT_EQ(document["outcome"], "applied");
  // "not checked" differs from "no signature": with no key installed there is nothing to judge
  // against, so the update goes on without --allow-unsigned and standard error says why.
  EXPECT_EQ(document["signature"]["verdict"], "not checked");
  EXPECT_TRUE(Contains(run.err, "no trusted key in /etc/qxhost/trusted-keys.d")) << run.err;
}

TEST_F(SignedUpdate, AKeyFolderOthersCouldChangeRefusesAndSaysWhy) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kKeys is a constant
    // of the file.
    void (*spoil)();
  } cases[] = {
      {"FolderWritableByOthers", [] { fs::permissions(kKeys, fs::perms(0777)); }},
      {"KeyOfAnotherUser", [] { ASSERT_EQ(::chown((std::string(kKeys) + "/fleet.pub").c_str(), 1000, 1000), 0); }},
  };
  // The signature is good, so a refusal below can come only from the state of the key folder.
  Sign("fw.bin", "trusted", host_.Path("fw.bin.minisig"));
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row starts from the good setup, otherwise the open folder of the first row would still
    // be there when the second one changes the key's owner.
    InstallTrustedKey();
    row.spoil();
    const ProcessResult run = host_.Run({"update", host_.Path("fw.bin")});
    EXPECT_EQ(run.exitCode, kRefused) << run.out << run.err;
    EXPECT_TRUE(Contains(run.err, kKeys)) << run.err;
    EXPECT_TRUE(Contains(run.err, "root's and writable by root only")) << run.err;
  }
}

// The test's own socket stands in for the journal's, bound over /run for one run each.
TEST_F(SignedUpdate, TheJournalTellsASignatureRefusalByItsOwnMessageId) {
  // The path below host_'s run folder mirrors the real one, so binding that folder over /run puts
  // this socket at /run/systemd/journal/socket.
  const int journal = qxhosttest::Listen(host_.Path("run/systemd/journal/socket"));
  ASSERT_GE(journal, 0);
  const std::string signature = host_.Path("fw.bin.minisig");
  // The second comment holds a tab, which must reach the journal as the four characters \x09. The
  // digits right after them in the expected text are the version 21.8.1f1, not part of the escape.
  const struct {
    const char* signed_;  // the trusted comment; nullptr: no signature
    const char* messageId;
    const char* verdict;
    const char* shownComment;
  } cases[] = {
      {nullptr, "4130d7b223bd40b5b67c2696917aa4e5", "no signature", ""},
      {"QX C-7200\t21.8.1f1", "25b5c73bdf0742f5b2cac14bae5da6b8", "verified", "QX C-7200\\x0921.8.1f1"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.verdict);
    fs::remove(signature);
    if (row.signed_ != nullptr) qxtest::WriteFile(signature, machine->trusted->Sign(host_.Path("fw.bin"), row.signed_));
    // The bind hides the real /run, so it is undone straight after the run and before the results
    // are looked at; a failed expectation then leaves no mount behind for later tests.
    ASSERT_EQ(::mount(host_.Path("run").c_str(), "/run", nullptr, MS_BIND, nullptr), 0);
    const ProcessResult run = host_.Run({"update", "--force", host_.Path("fw.bin")});
    ASSERT_EQ(::umount2("/run", MNT_DETACH), 0);
    EXPECT_EQ(run.exitCode, row.signed_ != nullptr ? 0 : kRefused) << run.err;
    const std::vector<std::string> sent = qxhosttest::Datagrams(journal);
    // One datagram for the start and one for the end, in that order. The count holds for each row
    // only because reading takes the messages of the row before off the socket.
    ASSERT_EQ(sent.size(), 2u);
    const std::map<std::string, std::string> ended = qxhosttest::JournalFields(sent[1]);
    // A refusal has an id of its own, whereas a verified update ends with the ordinary id for an
    // ended update.
    EXPECT_EQ(ended.at("MESSAGE_ID"), row.messageId);
    EXPECT_EQ(ended.at("QXHOST_SIGNATURE"), row.verdict);
    // The field is expected even without a signature, with an empty value: at() throws if it is
    // left out.
    EXPECT_EQ(ended.at("QXHOST_SIGNATURE_KEY_ID"), row.signed_ != nullptr ? machine->trusted->ToolKeyId() : "");
    EXPECT_EQ(ended.at("QXHOST_SIGNATURE_TRUSTED_COMMENT"), row.shownComment);
  }
  ::close(journal);
}

TEST_F(SignedUpdate, MetricsExportTheLastUpdatesSignature) {
  // The metrics are read from what an earlier run recorded, so a signed update has to succeed on
  // the same host object first.
  Sign("fw.bin", "trusted", host_.Path("fw.bin.minisig"));
  ASSERT_EQ(host_.Run({"update", host_.Path("fw.bin")}).exitCode, 0);
  const ProcessResult metrics = host_.Run({"metrics"});
  ASSERT_EQ(metrics.exitCode, 0) << metrics.err;
  // The verdict and the key id are carried by the labels, and the sample's value is simply 1.
  EXPECT_EQ(qxhosttest::SampleValue(metrics.out, "qxcntsae_last_update_signature_info",
                                    {{"verdict", "verified"}, {"key_id", machine->trusted->ToolKeyId()}}),
            1)
      << metrics.out;
  const qxhosttest::PromtoolVerdict promtool = qxhosttest::CheckWithPromtool(metrics.out, host_.Path(""));
  EXPECT_TRUE(promtool.accepted) << promtool.output;
}

TEST_F(SignedUpdate, QxfwInspectJudgesTheSignatureOfflineAgainstAGivenKey) {
  const std::string key = host_.Path("fleet.pub");
  qxtest::WriteFile(key, machine->trusted->publicKeyText());
  const struct {
    const char* file;
    const char* signer;
    int exitCode;
    const char* verdict;
  } cases[] = {{"fw", "trusted", 0, "verified"},
               {"other", "fw", kRefused, "bad signature"},
               {"fw", "stranger", kRefused, "untrusted key"},
               {"other", "", kRefused, "no signature"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.file) + " " + row.signer);
    const std::string file = host_.Path(std::string(row.file) + ".bin");
    // Without this the last row would find the signature the second row left beside other.bin and
    // get "bad signature" instead of "no signature".
    fs::remove(file + ".minisig");
    Sign(std::string(row.file) + ".bin", row.signer, file + ".minisig");
    // The key comes from the command line, here a copy in the test's folder, and the exit status
    // follows the same rule as for qxhost: 0 when verified, 5 otherwise.
    const ProcessResult run = host_.RunProgram(QXFW_PATH, {"inspect", file, "--key", key, "--json"});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    EXPECT_EQ(run.Json()["signature"]["verdict"], row.verdict) << run.out;
  }
}

}  // namespace
