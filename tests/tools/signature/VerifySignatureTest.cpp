// The verdict on a file's bytes, with keys and signatures made by the signing
// tool: every refusal says which, and only the signed bytes with the signed
// comment under a trusted key pass.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/signature/MinisignKey.h"
#include "tools/signature/PublicKey.h"
#include "tools/signature/VerifySignature.h"

namespace {

using qxsignature::SignatureState;
using qxsignature::SignatureVerdict;

// Two payloads of the same size, so only their bytes tell them apart.
const std::string kFirmware = std::string("QXFW") + std::string(4096, '\x5A') + "version 2.1.0";
const std::string kOtherFirmware = std::string("QXFW") + std::string(4096, '\x5A') + "version 6.6.6";
const std::string kComment = "model QX-100 version 2.1.0";

// Members are initialized in the order they are declared, and the later ones use the earlier: file
// needs folder, and keys needs trusted and secondTrusted. The untrusted key is left out of keys on
// purpose, for the refusal that names it.
struct Fixture {
  qxtest::TempDir folder{"qx-signature"};
  signaturetest::MinisignKey trusted;
  signaturetest::MinisignKey secondTrusted;
  signaturetest::MinisignKey untrusted;
  std::string file = folder.Write("fw.bin", kFirmware);
  qxsignature::TrustedKeys keys{{qxsignature::ParsePublicKey(trusted.publicKeyText()),
                                 qxsignature::ParsePublicKey(secondTrusted.publicKeyText())}};
};

class VerifySignatureTest : public ::testing::Test {
 protected:
  // One fixture serves the whole suite, because every MinisignKey makes its pair with the external
  // tool. Tests take it by const reference so that none affects the next.
  static void SetUpTestSuite() { fixture_ = std::make_unique<Fixture>(); }
  static void TearDownTestSuite() { fixture_.reset(); }

  static SignatureVerdict Verify(const std::string& bytes, const std::optional<std::string>& signature,
                                 const qxsignature::TrustedKeys& keys) {
    // The optional is carried over by hand so that "no signature" and "an empty signature file"
    // stay apart: the first is kNoSignature, the second kMalformed. The view borrows the caller's
    // string, which outlives the call.
    std::optional<std::string_view> text;
    if (signature) text = *signature;
    return qxsignature::VerifySignature(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), text,
                                        keys);
  }

  static std::unique_ptr<Fixture> fixture_;
};

std::unique_ptr<Fixture> VerifySignatureTest::fixture_;

// Splits at newlines and drops them. A final newline adds no empty last line, and a last line
// without one is still kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Ends every line with a newline, so it restores exactly what Lines() took apart if that text
// ended with one.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The signature file with its second line's decoded bytes changed and encoded again.
std::string WithSignatureBytes(const std::string& signature, void (*change)(std::vector<std::uint8_t>&)) {
  std::vector<std::string> lines = Lines(signature);
  // Base64 decodes to fewer bytes than it has characters, so a buffer of the text's length is
  // enough. It is cut to the real size after decoding.
  std::vector<std::uint8_t> bytes(lines[1].size());
  std::size_t size = 0;
  EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), lines[1].data(), lines[1].size(), nullptr, &size, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  bytes.resize(size);
  change(bytes);
  // The length macro counts the terminating NUL as well. It is applied after the change, because a
  // change may also shorten the bytes.
  std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(&encoded[0], encoded.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // Assigning through c_str() stops at the NUL, which would otherwise end up inside the line.
  lines[1] = encoded.c_str();
  return Joined(lines);
}

TEST_F(VerifySignatureTest, TrustedSignaturesOfBothFormsVerifyWithTheirKeyIdAndComment) {
  const Fixture& f = *fixture_;
  struct Case {
    const char* name;
    const signaturetest::MinisignKey& key;
    bool legacy;
  } const cases[] = {
      {"prehashed", f.trusted, false},
      {"legacy", f.trusted, true},
      {"by the second trusted key", f.secondTrusted, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The same file and comment are signed in both forms, and Verify is not told which: the
    // signature itself must say. The row with the second key shows that the key is found by id and
    // not by its place in the set.
    const SignatureVerdict verdict = Verify(kFirmware, row.key.Sign(f.file, kComment, row.legacy), f.keys);
    EXPECT_EQ(verdict.state, SignatureState::kVerified) << verdict.reason;
    EXPECT_TRUE(verdict.verified());
    EXPECT_EQ(verdict.keyId, row.key.ToolKeyId());
    EXPECT_EQ(verdict.trustedComment, kComment);
    EXPECT_EQ(verdict.reason, "");
  }
}

TEST_F(VerifySignatureTest, EachRefusalSaysWhy) {
  const Fixture& f = *fixture_;
  const std::string prehashed = f.trusted.Sign(f.file, kComment);
  const std::string legacy = f.trusted.Sign(f.file, kComment, true);
  std::vector<std::string> tampered = Lines(prehashed);
  // Only the comment line changes. The signature over the file still holds and just the global
  // signature on the last line fails, hence a state of its own instead of kBadSignature.
  tampered[2] = "trusted comment: model QX-100 version 9.9.9";
  std::vector<std::string> flipped = Lines(prehashed);
  // Choosing between 'A' and 'B' guarantees a real change whatever character stood there.
  // Character 50 carries bits of bytes 37 and 38, well past the two algorithm bytes and the eight
  // id bytes, so the key is still found and the signature itself is what fails.
  flipped[1][50] = flipped[1][50] == 'A' ? 'B' : 'A';
  std::vector<std::string> garbled = Lines(prehashed);
  garbled[1][20] = '!';
  std::vector<std::string> garbledGlobal = Lines(prehashed);
  // One character less leaves base64 of the wrong length, so parsing fails before any signature is
  // checked.
  garbledGlobal[3].pop_back();

  const std::string trustedId = f.trusted.ToolKeyId();
  // keyId is filled once the signature file has been parsed, even when the key is not trusted, and
  // stays empty for absent or malformed signatures. In the rows that set b[1], 'd' marks the
  // legacy form and 'D' the prehashed one. Exchanging them leaves a well-formed file whose
  // signature covers a different message, so the result is kBadSignature, while an unknown letter
  // is kMalformed.
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> signature;
    SignatureState state;
    std::string keyId;
  } const cases[] = {
      {"no signature", kFirmware, std::nullopt, SignatureState::kNoSignature, ""},
      {"another payload with the first file's signature", kOtherFirmware, prehashed, SignatureState::kBadSignature,
       trustedId},
      {"another payload with the first file's legacy signature", kOtherFirmware, legacy,
       SignatureState::kBadSignature, trustedId},
      {"signed by an untrusted key", kFirmware, f.untrusted.Sign(f.file, kComment), SignatureState::kUntrustedKey,
       f.untrusted.ToolKeyId()},
      {"a changed signature byte", kFirmware, Joined(flipped), SignatureState::kBadSignature, trustedId},
      {"a prehashed signature called legacy", kFirmware,
       WithSignatureBytes(prehashed, [](std::vector<std::uint8_t>& b) { b[1] = 'd'; }), SignatureState::kBadSignature,
       trustedId},
      {"a legacy signature called prehashed", kFirmware,
       WithSignatureBytes(legacy, [](std::vector<std::uint8_t>& b) { b[1] = 'D'; }), SignatureState::kBadSignature,
       trustedId},
      {"an unknown algorithm", kFirmware,
       WithSignatureBytes(prehashed, [](std::vector<std::uint8_t>& b) { b[1] = 'X'; }), SignatureState::kMalformed,
       ""},
      {"a signature two bytes short", kFirmware,
       WithSignatureBytes(prehashed, [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 2); }),
       SignatureState::kMalformed, ""},
      {"a character outside base64", kFirmware, Joined(garbled), SignatureState::kMalformed, ""},
      {"a global signature cut short", kFirmware, Joined(garbledGlobal), SignatureState::kMalformed, ""},
      {"a tampered trusted comment", kFirmware, Joined(tampered), SignatureState::kTrustedCommentTampered,
       trustedId},
      {"a key file instead of a signature", kFirmware, f.trusted.publicKeyText(), SignatureState::kMalformed, ""},
      {"an empty signature file", kFirmware, std::string(), SignatureState::kMalformed, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const SignatureVerdict verdict = Verify(row.bytes, row.signature, f.keys);
    EXPECT_EQ(verdict.state, row.state) << qxsignature::SignatureStateName(verdict.state) << ": " << verdict.reason;
    EXPECT_FALSE(verdict.verified());
    EXPECT_EQ(verdict.keyId, row.keyId);
    EXPECT_EQ(verdict.trustedComment, "") << "an unverified comment must not be shown as trusted";
    // Each refusal must give a reason, the counterpart of the empty reason that a verified file
    // has.
    EXPECT_NE(verdict.reason, "");
  }
}

TEST_F(VerifySignatureTest, EveryCutOfASignatureFileIsMalformedButTheLastNewline) {
  const Fixture& f = *fixture_;
  for (const bool legacy : {false, true}) {
    const std::string signature = f.trusted.Sign(f.file, kComment, legacy);
    for (std::size_t size = 0; size < signature.size(); ++size) {
      SCOPED_TRACE(std::to_string(size) + (legacy ? " bytes of the legacy signature" : " bytes"));
      // For a signature file of 300 bytes, the cuts to 0 through 298 bytes are malformed and the
      // one to 299, which lacks just the final newline, verifies. No cut may pass as a tampered
      // comment or a bad signature.
      const SignatureState expected =
          size + 1 == signature.size() ? SignatureState::kVerified : SignatureState::kMalformed;
      EXPECT_EQ(Verify(kFirmware, signature.substr(0, size), f.keys).state, expected);
    }
  }
}

TEST_F(VerifySignatureTest, WithoutATrustedKeyNothingIsChecked) {
  const Fixture& f = *fixture_;
  // An absent, a good and a garbage signature give the same state, so an empty key set decides
  // before the signature is looked at. verified() stays false, although the update policy lets
  // kNotChecked through.
  for (const std::optional<std::string>& signature :
       {std::optional<std::string>(), std::optional<std::string>(f.trusted.Sign(f.file, kComment)),
        std::optional<std::string>("garbage")}) {
    const SignatureVerdict verdict = Verify(kFirmware, signature, qxsignature::TrustedKeys());
    EXPECT_EQ(verdict.state, SignatureState::kNotChecked);
    EXPECT_STREQ(qxsignature::SignatureStateName(verdict.state), "not checked");
    EXPECT_FALSE(verdict.verified());
  }
}

TEST_F(VerifySignatureTest, AnEmptyFileIsSignedLikeAnyOther) {
  const Fixture& f = *fixture_;
  const std::string empty = f.folder.Write("empty.bin", "");
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const std::string signature = f.trusted.Sign(empty, kComment, legacy);
    // Called directly because Verify() takes the pointer from a std::string, which is never null.
    // A null pointer with size 0 must count as the empty file.
    EXPECT_EQ(qxsignature::VerifySignature(nullptr, 0, signature, f.keys).state, SignatureState::kVerified);
    // The signature of the empty file must not fit a file that has content.
    EXPECT_EQ(Verify(kFirmware, signature, f.keys).state, SignatureState::kBadSignature);
  }
}

}  // namespace
