// The key file as the signing tool writes it, the texts it must refuse, and the
// signature file read from a folder anyone may write to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/signature/MinisignKey.h"
#include "tools/common/RegularFile.h"
#include "tools/signature/DetachedSignature.h"
#include "tools/signature/PublicKey.h"
#include "tools/signature/SignatureFile.h"
#include "tools/signature/SignatureFormatError.h"
#include "tools/signature/TrustedKeys.h"
#include "tools/signature/TrustedKeysRefused.h"

namespace {

// Gives the second line without its newline. When that line ends the text, find returns npos and
// substr clips the huge count at the end, so an unterminated key line still comes back whole.
std::string KeyLine(const std::string& keyFile) {
  const std::size_t start = keyFile.find('\n') + 1;
  return keyFile.substr(start, keyFile.find('\n', start) - start);
}

TEST(PublicKeyFile, TheKeyIdIsSpelledAsTheSigningToolSpellsIt) {
  const signaturetest::MinisignKey key;
  const qxsignature::PublicKey parsed = qxsignature::ParsePublicKey(key.publicKeyText());
  // The expected text comes from the tool for a key made just now, so the spelling is held against
  // the tool itself and not only against the fixed rows of the next test.
  EXPECT_EQ(qxsignature::KeyIdText(parsed.id), key.ToolKeyId());
}

// The last byte is written first, and zeros are dropped by digit, not by byte: 42 D6 36 CE F9 BA
// 02 00 reads backwards as 0002BAF9CE36D642 and is shown as 2BAF9CE36D642. An id of zero bytes
// alone keeps one digit.
TEST(PublicKeyFile, KeyIdsAreLittleEndianHexWithoutLeadingZeros) {
  struct Case {
    qxsignature::KeyId id;
    const char* text;
  } const cases[] = {
      // What the tool printed for a key of its own.
      {{0x00, 0x52, 0x9F, 0x91, 0x50, 0x79, 0xE3, 0x8F}, "8FE37950919F5200"},
      {{0x42, 0xD6, 0x36, 0xCE, 0xF9, 0xBA, 0x02, 0x00}, "2BAF9CE36D642"},
      {{0x01, 0, 0, 0, 0, 0, 0, 0}, "1"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "FFFFFFFFFFFFFFFF"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(qxsignature::KeyIdText(row.id), row.text);
  }
}

TEST(PublicKeyFile, LineEndsAndTrailingEmptyLinesDoNotMatter) {
  const signaturetest::MinisignKey key;
  const std::string line = KeyLine(key.publicKeyText());
  const qxsignature::PublicKey expected = qxsignature::ParsePublicKey(key.publicKeyText());
  // The three texts cover CRLF on both lines, a key line without a final newline, and an empty
  // comment with extra empty lines at the end. The comments differ from the tool's own, yet id and
  // key must come out the same.
  for (const std::string& text : {"untrusted comment: x\r\n" + line + "\r\n", "untrusted comment: x\n" + line,
                                  "untrusted comment: \n" + line + "\n\n\n"}) {
    SCOPED_TRACE(text);
    const qxsignature::PublicKey parsed = qxsignature::ParsePublicKey(text);
    EXPECT_EQ(parsed.id, expected.id);
    EXPECT_EQ(parsed.key, expected.key);
  }
}

TEST(PublicKeyFile, WhatIsNotAKeyFileIsRefused) {
  const signaturetest::MinisignKey key;
  const std::string line = KeyLine(key.publicKeyText());
  const std::string comment = "untrusted comment: minisign public key\n";
  // The rows that cut or lengthen the key do so by four characters, so the line stays valid base64
  // and only its length is wrong: 56 characters hold 42 bytes, 52 hold 39 and 60 hold 45. The NUL
  // row passes its length, 23, because a string built from the bare literal would end at the NUL.
  // In the last row the temporary folder lives until the full initializer ends, so it outlasts the
  // Sign call that needs its file.
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"empty", ""},
      {"the key line alone", line + "\n"},
      {"no untrusted comment prefix", "comment: x\n" + line + "\n"},
      {"a line after the key", comment + line + "\nmore\n"},
      {"an empty line before the key", comment + "\n" + line + "\n"},
      {"the key cut short", comment + line.substr(0, line.size() - 4) + "\n"},
      {"the key longer", comment + line + "AAAA\n"},
      {"a space in the key", comment + line.substr(0, 10) + " " + line.substr(10) + "\n"},
      {"a NUL in the comment", std::string("untrusted comment: a\0b\n", 23) + line + "\n"},
      {"a comment longer than its bound", "untrusted comment: " + std::string(2000, 'c') + "\n" + line + "\n"},
      {"not an Ed25519 key", comment + "RXQ" + line.substr(3) + "\n"},
      {"a signature file", key.Sign(qxtest::TempDir().Write("f", "x"), "c")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_THROW(qxsignature::ParsePublicKey(row.text), qxsignature::SignatureFormatError);
  }
}

TEST(DetachedSignatureFile, TheTrustedCommentIsKeptByteForByteWithinItsBound) {
  const signaturetest::MinisignKey key;
  const qxtest::TempDir folder;
  const std::string file = folder.Write("fw.bin", "payload");
  for (const std::string& comment : {std::string("  spaces around  "), std::string("\xC3\xA9t\xC3\xA9 \t tab")}) {
    SCOPED_TRACE(comment);
    EXPECT_EQ(qxsignature::ParseDetachedSignature(key.Sign(file, comment)).trustedComment, comment);
  }
  // Longer comments than the tool writes: only the parser's bound is tried here.
  const std::string signature = key.Sign(file, "c");
  // The search text is 18 characters long, so start is the comment's first character. Its leading
  // newline matters: without it the search would already match inside "untrusted comment: " on the
  // first line.
  const std::size_t start = signature.find("\ntrusted comment: ") + 18;
  for (const std::size_t size : {std::size_t{0}, qxsignature::kMaxTrustedComment, qxsignature::kMaxTrustedComment + 1}) {
    SCOPED_TRACE(size);
    // The signed comment is the single character "c", so start + 1 skips exactly that one. The
    // signatures no longer fit the new comment, which does not matter because parsing looks at the
    // form alone. A comment of size 0 is still well formed.
    const std::string text = signature.substr(0, start) + std::string(size, 'c') + signature.substr(start + 1);
    if (size <= qxsignature::kMaxTrustedComment) {
      EXPECT_EQ(qxsignature::ParseDetachedSignature(text).trustedComment.size(), size);
    } else {
      EXPECT_THROW(qxsignature::ParseDetachedSignature(text), qxsignature::SignatureFormatError);
    }
  }
}

TEST(SignatureFileReading, OnlyARegularFileOfBoundedSizeIsRead) {
  const qxtest::TempDir folder;
  const std::string signature = folder.Write("fw.bin.minisig", "untrusted comment: x\n");
  // One comment line is not a complete signature file, but reading returns the text as it is and
  // leaves the format to the parser.
  EXPECT_EQ(qxsignature::ReadSignatureFile(signature), std::optional<std::string>("untrusted comment: x\n"));
  // An absent file is an ordinary answer, nullopt, while a file that exists but may not be used
  // raises FileRefused. Callers can so tell "unsigned" from "refused".
  EXPECT_EQ(qxsignature::ReadSignatureFile(folder.Path("absent.minisig")), std::nullopt);

  // Opening a FIFO for reading normally blocks until a writer comes, and here none does, so a
  // reader that opens it the plain way would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(folder.Path("fifo.minisig").c_str(), 0600), 0);
  // The target is the file read successfully above, so the link itself is the only ground for
  // refusal.
  std::filesystem::create_symlink(signature, folder.Path("link.minisig"));
  std::filesystem::create_directory(folder.Path("folder.minisig"));
  folder.Write("long.minisig", std::string(qxsignature::kMaxSignatureFile + 1, 'x'));
  struct Case {
    const char* name;
    qxtools::FileRefused::Reason reason;
  } const cases[] = {
      {"fifo.minisig", qxtools::FileRefused::Reason::kUnreadable},
      {"link.minisig", qxtools::FileRefused::Reason::kUnreadable},
      {"folder.minisig", qxtools::FileRefused::Reason::kUnreadable},
      {"long.minisig", qxtools::FileRefused::Reason::kTooLarge},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      qxsignature::ReadSignatureFile(folder.Path(row.name));
      // ADD_FAILURE records the failure without throwing, so the catch below cannot swallow it.
      // The try block stands in for EXPECT_THROW because the reason and the message are checked
      // too.
      ADD_FAILURE() << "read";
    } catch (const qxtools::FileRefused& refused) {
      EXPECT_EQ(refused.reason(), row.reason);
      EXPECT_NE(std::string(refused.what()).find(folder.Path(row.name)), std::string::npos) << refused.what();
    }
  }
}

TEST(TrustedKeySet, TwoDifferentKeysWithOneIdAreRefusedAndACopyCountsOnce) {
  const signaturetest::MinisignKey key;
  const qxsignature::PublicKey parsed = qxsignature::ParsePublicKey(key.publicKeyText());
  EXPECT_EQ(qxsignature::TrustedKeys({parsed, parsed}).size(), 1u);
  qxsignature::PublicKey impostor = parsed;
  // Flipping one bit of the key leaves the id as it was, which gives two different keys under one
  // id. The exact copy above is merged instead, so the size stays 1.
  impostor.key[0] ^= 1;
  EXPECT_THROW(qxsignature::TrustedKeys({parsed, impostor}), qxsignature::TrustedKeysRefused);
}

}  // namespace
