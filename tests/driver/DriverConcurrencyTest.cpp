// The wrapper takes no lock: a running firmware write must not hold up reads
// made by other threads through the same connection.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "includes/cCntDrvWrapper_ex.h"
#include "tests/driver/SimulatedDriver.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvWrapper_ex;

class DriverConcurrencyTest : public qxtest::SimulatedDriverTest {};

TEST_F(DriverConcurrencyTest, ReadsProceedWhileAFirmwareWriteIsInTheDriver) {
  cCntDrvWrapper_ex driver;
  driver.openController();
  qxsim_holdFirmwareUpdates(1);

  std::int32_t updateStatus = -1;
  std::thread update([&] {
    updateStatus = driver.updateFirmware2("QXFW", 4, 0);
    driver.setAttributeUTF8(0x10000400, "21.9.0f1");
  });
  qxsim_waitForHeldUpdates(1);  // the write is now inside the driver

  constexpr int kReaders = 4;
  constexpr int kReadsEach = 200;
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < kReadsEach; ++i) {
        std::string model;
        std::uint32_t temperature = 0;
        driver.getAttributeUTF8(0x10000100, model);
        driver.getAttributeU32(0x20013100, temperature);
        if (!model.empty() && temperature != 0) ++reads;
      }
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(reads.load(), kReaders * kReadsEach);

  qxsim_holdFirmwareUpdates(0);
  update.join();
  EXPECT_EQ(updateStatus, 0);
  char version[32] = {};
  qxsim_getText(0x10000400, version, sizeof version);
  EXPECT_STREQ(version, "21.9.0f1");
}

TEST_F(DriverConcurrencyTest, ConcurrentOpensGetDistinctHandles) {
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::atomic<int> opened{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      cCntDrvWrapper_ex driver;
      if (driver.openController() == 0 && driver.isOpen()) ++opened;
      std::string firmware;
      driver.getAttributeUTF8(0x10000400, firmware);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(opened.load(), kThreads);
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_closeController"), static_cast<std::uint64_t>(kThreads));
}

}  // namespace
