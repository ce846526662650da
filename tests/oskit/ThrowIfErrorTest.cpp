/*
 * Checks how a status block becomes an exception. Zero and positive codes return; a negative one
 * raises qxerr::Exception with the code and a JSON payload built from the block's texts and line.
 * The block's announced size and the ends of its fields limit what is read. Nothing is raised
 * while another exception is already on its way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "includes/oskit/quarks/StatusBlock.h"
#include "status/QxErrException.h"

namespace {

TEST(ThrowIfError, NonErrorCodesReturn) {
  constexpr std::int64_t kCodes[] = {0, 1, 52008};
  for (std::int64_t code : kCodes) {
    SCOPED_TRACE(code);
    StatusBlock block;
    block.code = code;
    EXPECT_NO_THROW(ThrowIfError(block));
  }
}

TEST(ThrowIfError, RaisesWithTheBlocksMembers) {
  struct Case {
    const char* name;
    std::uint64_t size;
    const char* component;
    const char* file;
    const char* payload;  // null: no payload
  };
  // Empty members are left out of the payload, and the line goes with the file: without a file it
  // is dropped even though it is set. With nothing to tell, or a block of size 16, there is no
  // payload at all.
  constexpr Case kCases[] = {
      {"full block", 216, "qxcntsae", "includes/oskit/protons/thread/tThreadController",
       R"({"file":"includes/oskit/protons/thread/tThreadController","line":4000000000,"component":"qxcntsae"})"},
      {"no component", 216, "", "f", R"({"file":"f","line":4000000000})"},
      {"no file", 216, "qxcntsae", "", R"({"component":"qxcntsae"})"},
      {"no texts", 216, "", "", nullptr},
      {"short block", 16, "qxcntsae", "f", nullptr},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    StatusBlock block;
    block.code = -52008;
    block.size = row.size;
    std::strcpy(block.component, row.component);
    std::strcpy(block.file, row.file);
    // Too large for a signed 32-bit integer, so the line must be printed as unsigned.
    block.line = 4000000000u;
    try {
      ThrowIfError(block);
      ADD_FAILURE() << "nothing raised";
    } catch (const qxerr::Exception& e) {
      EXPECT_EQ(e.Code(), -52008);
      EXPECT_STREQ(e.what(), row.payload ? row.payload : "");
      EXPECT_EQ(e.Payload() == nullptr, row.payload == nullptr);
    }
  }
}

TEST(ThrowIfError, UnterminatedFieldsAreReadWithinTheBlock) {
  StatusBlock block;
  block.code = -1;
  // With no terminator in either field, reading has to stop at the field's end: 10 characters here
  // and 101 for the file.
  std::memset(block.component, 'c', sizeof block.component);
  std::memset(block.file, 'f', sizeof block.file);
  block.line = 2;
  try {
    ThrowIfError(block);
    ADD_FAILURE() << "nothing raised";
  } catch (const qxerr::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "{\"file\":\"" + std::string(101, 'f') + "\",\"line\":2,\"component\":\"" + std::string(10, 'c') + "\"}");
  }
}

// Checks a failed block on the way out of a scope, as a guard's destructor would.
struct CheckOnExit {
  StatusBlock& block;
  // A destructor is noexcept by default, so an exception leaving it would end the process.
  ~CheckOnExit() { ThrowIfError(block); }
};

TEST(ThrowIfError, StaysQuietWhileAnotherExceptionPropagates) {
  StatusBlock block;
  block.code = -52003;
  try {
    // Destroyed while the runtime_error unwinds the block, which is when ThrowIfError meets the
    // failed status.
    CheckOnExit check{block};
    throw std::runtime_error("first");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
}

}  // namespace
