// The COM face of an expert: four host interfaces on one object and one count.
// Every method has one shape: check pointers, convert, one expert call, and
// `catch (...) { return Fail(message); }`.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/ItqSysExpert.h"
#include "hostapi/ItqSysExpertDiagnostic.h"
#include "hostapi/ItqSysExpertFirmware.h"
#include "hostapi/ItqSysExpertPlugPlay.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/CtqSysEnumItemNamesSTL.h"
#include "includes/hostkit/Expert.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/HandleException.h"
#include "includes/hostkit/QXInterfaceMap.h"
#include "includes/hostkit/SyncNotificationHandler.h"
#include "qx/util/BStr.h"
#include "qx/util/Utf8.h"

namespace hostkit {

// E derives from hostkit::Expert, is constructed as E(NotificationHandler*) and offers
// `void* FirmwareRequest1(const std::string& item, bool flag, std::uint32_t value)`.
template <class E>
class ExpertAdapter : public ItqSysExpert,
                      public ItqSysExpertPlugPlay,
                      public ItqSysExpertDiagnostic,
                      public ItqSysExpertFirmware2,
                      public virtual CQXComObjectRootEx<CQXComMultiThreadModelNoCS> {
 public:
  using InterfaceMapOwner = ExpertAdapter;
  // Row order matters: a query for IUnknown is answered with the first row's cast, so
  // ItqSysExpertInfo has to stay first for hosts to keep seeing the same identity pointer. A new
  // host interface needs both a base class and a row here, or QueryInterface will not find it.
  static QXInterfaceMap InterfaceMap() {
    static constexpr QXInterfaceEntry kEntries[] = {
        QXEntry<ExpertAdapter, ItqSysExpertInfo>(),     QXEntry<ExpertAdapter, ItqSysExpert>(),
        QXEntry<ExpertAdapter, ItqSysExpertPlugPlay>(), QXEntry<ExpertAdapter, ItqSysExpertDiagnostic>(),
        QXEntry<ExpertAdapter, ItqSysExpertFirmware>(), QXEntry<ExpertAdapter, ItqSysExpertFirmware2>(),
    };
    return QXInterfaceMap(kEntries);
  }

  // ItqSysExpertInfo
  HRESULT GetExpertId(GUID* id) override {
    try {
      // Checked before Require, so a null id gives E_POINTER even when there is no expert yet. The
      // text getters below run the expert first and check the output in StoreText, so before
      // Initialize they give E_UNEXPECTED even for a null output.
      if (id == nullptr) return E_POINTER;
      Require().GetExpertId(id);
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT GetExpertName(BSTR* name) override {
    try {
      return StoreText(Require().GetExpertName(), name);
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT GetExpertVersion(BSTR* version) override {
    try {
      return StoreText(Require().GetExpertVersion(), version);
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT GetExpertProgrammaticName(BSTR* name) override {
    try {
      return StoreText(Require().GetExpertProgrammaticName(), name);
    } catch (...) {
      return Fail(nullptr);
    }
  }

  // ItqSysExpert
  HRESULT Initialize() override {
    // May be called again: each call builds a fresh expert on the same handler_, so the sink
    // already set carries over. If E's constructor throws, the exchange has not happened and the
    // previous expert stays in use.
    try {
      // The old expert goes only once the new one is built.
      std::unique_ptr<E> old = std::exchange(expert_, std::make_unique<E>(&handler_));
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT Uninitialize() override {
    try {
      // The sink is cleared first, so the expert is torn down with the handler already
      // disconnected. The move leaves expert_ null before the destructor runs, and later calls
      // that need an expert end in E_UNEXPECTED until Initialize is called again.
      handler_.ClearSink();
      std::unique_ptr<E> old = std::move(expert_);
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT GetAllItemProperties(ItqSysPropertyBagCollection* collection) override {
    try {
      if (collection == nullptr) return E_POINTER;
      std::vector<PropertyBagPtr> bags;
      Require().GetAllItemProperties(bags);
      // The collector takes its own reference if it keeps a bag; ours go with `bags`.
      for (const PropertyBagPtr& bag : bags) (void)collection->Add(bag.get());
      // S_FALSE means the expert had no bags. S_OK says only that there were some, since the
      // results of Add are ignored.
      return bags.empty() ? S_FALSE : S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT EnumerateItems(ItqSysEnumStringList** names) override {
    try {
      if (names == nullptr) return E_POINTER;
      std::vector<std::string> found;
      Require().GetItemNames(found);
      // Having no items is a success of its own kind, S_FALSE, and no enumerator is created for
      // it.
      if (found.empty()) return S_FALSE;
      ItemNameList wide;
      wide.reserve(found.size());
      for (const std::string& name : found) wide.emplace_back(qx::util::ToWide(name));
      *names = CtqSysEnumItemNamesSTL<>::Create(std::move(wide)).detach();
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT GetItemProperties(const wchar_t* item, ItqSysPropertyBag4** bag) override {
    try {
      if (item == nullptr) return E_POINTER;
      const std::string name = qx::util::ToUtf8(item);
      // The output is nulled before the expert runs, so an exception from the expert leaves the
      // host with null and not a stale pointer.
      if (bag == nullptr) return E_POINTER;
      *bag = nullptr;
      *bag = Require().GetItemProperties(name).detach();
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  // The result grades how many requested tags the bag holds. With three tags, none missing gives
  // S_OK, one or two missing give S_FALSE, and all three missing give QX_E_NOT_FOUND. A count of 0
  // gives S_OK without looking, but tags must still be non-null.
  HRESULT GetItemPropertiesForTags(const wchar_t* item, ULONG count, const ULONG* tags, ULONG background,
                                   ItqSysPropertyBag4** bag) override {
    try {
      if (item == nullptr) return E_POINTER;
      const std::string name = qx::util::ToUtf8(item);
      if (tags == nullptr) return E_POINTER;
      const std::vector<std::uint32_t> wanted(tags, tags + count);
      if (bag == nullptr) return E_POINTER;
      *bag = nullptr;
      PropertyBagPtr found = Require().GetItemPropertiesForTags(name, wanted, background != 0);
      // Handled apart because with no tags both missing and wanted.size() would be 0, leaving
      // nothing to grade.
      if (wanted.empty()) {
        *bag = found.detach();
        return S_OK;
      }
      std::size_t missing = 0;
      for (std::uint32_t tag : wanted) {
        // A null bag counts every tag as missing, so an expert that returns no bag ends in
        // QX_E_NOT_FOUND. Anything but S_OK from Exists, a failure included, also counts as
        // missing.
        if (!found || found->Exists(tag) != S_OK) ++missing;
      }
      *bag = found.detach();
      if (missing == 0) return S_OK;
      return missing < wanted.size() ? S_FALSE : QX_E_NOT_FOUND;
    } catch (...) {
      return Fail(nullptr);
    }
  }

  // ItqSysExpertPlugPlay
  HRESULT SetNotificationSink(IUnknown* sink) override {
    // Needs no expert, so the host may set the sink before Initialize. A null sink disconnects the
    // current one.
    try {
      if (sink != nullptr) {
        handler_.SetSink(sink);
      } else {
        handler_.ClearSink();
      }
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }

  // ItqSysExpertDiagnostic
  HRESULT DiagnosticRequest1(const wchar_t* item, ULONG value) override {
    try {
      if (item == nullptr) return E_POINTER;
      Require().DiagnosticRequest1(qx::util::ToUtf8(item), value);
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT SelfTest(const wchar_t* item, ULONG mode, BSTR* result) override {
    try {
      if (item == nullptr) return E_POINTER;
      const std::string name = qx::util::ToUtf8(item);
      std::string text;
      // An expert that rejects the requested mode gets a second chance with mode 0. For example,
      // mode 2 answered with QX_E_INVALID_MODE is run again as mode 0, and the host receives
      // QX_S_DEFAULT_MODE to show that its mode was not used.
      HRESULT outcome = S_OK;
      try {
        Require().SelfTest(name, mode, text);
      } catch (...) {
        // Mode 0 is the fallback itself, so its rejection is final. Other failures, including a
        // missing expert, are rethrown to the outer handler unchanged.
        if (mode == 0 || !InFlightIsInvalidMode()) throw;
        // Drops whatever the rejected attempt had written, so the host sees text from the second
        // run only.
        text.clear();
        Require().SelfTest(name, 0, text);
        outcome = QX_S_DEFAULT_MODE;
      }
      if (result != nullptr) *result = AllocTextOrNull(text);
      return outcome;
    } catch (...) {
      // Passing result lets an expert that translates the exception explain the failure through
      // the same output.
      return Fail(result);
    }
  }
  HRESULT DiagnosticRequest3(const wchar_t* item, BSTR* text) override {
    try {
      if (item == nullptr) return E_POINTER;
      std::string out;
      Require().DiagnosticRequest3(qx::util::ToUtf8(item), out);
      // The text is the whole answer here, so unlike in SelfTest a failed allocation fails the
      // call.
      if (text != nullptr) *text = AllocText(out);
      return S_OK;
    } catch (...) {
      return Fail(text);
    }
  }

  // ItqSysExpertFirmware
  HRESULT FirmwareRequest1(const wchar_t* item, ULONG flag, ULONG value, void** out) override {
    // The expert's pointer is passed through as it is; the adapter neither adds nor releases a
    // reference on it.
    try {
      if (item == nullptr) return E_POINTER;
      const std::string name = qx::util::ToUtf8(item);
      if (out == nullptr) return E_POINTER;
      *out = Require().FirmwareRequest1(name, flag != 0, value);
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT UpdateFirmware(const wchar_t* item, const wchar_t* token, ULONG flag, const wchar_t* path,
                         IUnknown* image) override {
    try {
      if (image == nullptr || item == nullptr || token == nullptr || path == nullptr) return E_POINTER;
      const std::string name = qx::util::ToUtf8(item);
      const std::string tokenText = qx::util::ToUtf8(token);
      const std::string pathText = qx::util::ToUtf8(path);
      // The extra reference keeps the image alive until the expert returns, even if the host's own
      // reference goes away meanwhile.
      const ComPtr<IUnknown> held = ComPtr<IUnknown>::Share(image);
      bool skipped = false;
      Require().UpdateFirmware(name, tokenText, flag != 0, pathText, held.get(), skipped);
      // A skipped update is still a success, so hosts that test only for failure will not notice
      // it; S_FALSE marks the difference.
      return skipped ? S_FALSE : S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT FirmwareRequest3(const wchar_t* item, const wchar_t* text1, ULONG flag, const wchar_t* text2) override {
    try {
      if (item == nullptr || text1 == nullptr || text2 == nullptr) return E_POINTER;
      bool result = false;
      Require().FirmwareRequest3(qx::util::ToUtf8(item), qx::util::ToUtf8(text1), flag != 0, qx::util::ToUtf8(text2),
                                 result);
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }

  // ItqSysExpertFirmware2
  HRESULT FirmwareRequest4(const wchar_t* item, const wchar_t* text) override {
    try {
      if (item == nullptr || text == nullptr) return E_POINTER;
      Require().FirmwareRequest4(qx::util::ToUtf8(item), qx::util::ToUtf8(text));
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }
  HRESULT GetFirmwareUpdateStatus(const wchar_t* item, ULONG* state, ULONG* progress, BSTR* text) override {
    try {
      // Only item and state are required; progress and text may be null when the host does not
      // want them.
      if (state == nullptr || item == nullptr) return E_POINTER;
      const std::string name = qx::util::ToUtf8(item);
      // These defaults reach the host when the expert does not set them: state 0 and progress
      // 0xFFFFFFFF.
      std::uint32_t stateValue = 0;
      std::uint32_t progressValue = 0xFFFFFFFFu;
      std::string message;
      Require().GetFirmwareUpdateStatus(name, stateValue, progressValue, message);
      // Allocated before anything is written, so a failure leaves every output alone.
      qx::util::BStrPtr ownedText(text != nullptr ? AllocText(message) : nullptr);
      *state = stateValue;
      if (progress != nullptr) *progress = progressValue;
      if (text != nullptr) *text = ownedText.release();
      return S_OK;
    } catch (...) {
      // Unlike SelfTest, no message output is passed, so text stays untouched on failure, in line
      // with the other outputs.
      return Fail(nullptr);
    }
  }
  HRESULT BeginFirmwareUpdate(const wchar_t* item, ULONG flag, ULONG kind, const wchar_t* fileType, ULONG value,
                              IUnknown* image, BSTR* token) override {
    try {
      if (item == nullptr) return E_POINTER;
      const std::string name = qx::util::ToUtf8(item);
      if (fileType == nullptr) return E_POINTER;
      const std::string type = qx::util::ToUtf8(fileType);
      if (image == nullptr) return E_POINTER;
      const ComPtr<IUnknown> held = ComPtr<IUnknown>::Share(image);
      // Checked before the expert is called, so an update is never begun for a caller that has
      // nowhere to receive its token.
      if (token == nullptr) return E_POINTER;
      *token = AllocText(Require().BeginFirmwareUpdate(name, flag != 0, kind, type, value, held.get()));
      return S_OK;
    } catch (...) {
      return Fail(nullptr);
    }
  }

 protected:
  // Protected like the destructor, so an adapter exists only as the base of a derived object.
  ExpertAdapter() : handler_(static_cast<ItqSysExpert*>(this)) {}
  // Members go in reverse order: the expert first, then the handler with the host's sink.
  virtual ~ExpertAdapter() = default;

  // Not copyable: handler_ is built with this object's address and the expert with the address of
  // handler_, so a copy would point back into the original.
  ExpertAdapter(const ExpertAdapter&) = delete;
  ExpertAdapter& operator=(const ExpertAdapter&) = delete;

 private:
  // A method that needs the expert before Initialize or after Uninitialize is a caller error.
  E& Require() {
    // Thrown inside the caller's try block. Since expert_ is null, Fail maps it by type and the
    // host gets E_UNEXPECTED.
    if (!expert_) QX_THROW(UnexpectedException);
    return *expert_;
  }

  // Call only from a catch handler: the exception is found by rethrowing it, and with none in
  // flight that would terminate the process. A null expert is fine and means mapping by type
  // alone.
  HRESULT Fail(BSTR* message) noexcept { return HandleException(expert_.get(), message); }

  static HRESULT StoreText(const std::string& text, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = AllocText(text);
    return S_OK;
  }

  // Turns a null result into std::bad_alloc, so either way of failing takes the same path to the
  // host, E_OUTOFMEMORY unless the expert translates it otherwise.
  static BSTR AllocText(const std::string& text) {
    BSTR made = qx::util::AllocBStrFromUtf8(text);
    if (made == nullptr) throw std::bad_alloc();
    return made;
  }

  // The self test succeeded, so a text that cannot be allocated only leaves the result null.
  static BSTR AllocTextOrNull(const std::string& text) {
    try {
      return qx::util::AllocBStrFromUtf8(text);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  // Rethrows the current exception to look at its type. Once the inner handler ends, the original
  // is current again, so SelfTest can still rethrow it. Plain int codes are accepted because
  // HandleException takes them as HRESULTs too.
  static bool InFlightIsInvalidMode() noexcept {
    try {
      throw;
    } catch (const HResultException& e) {
      return e.Code() == QX_E_INVALID_MODE;
    } catch (int hr) {
      return hr == QX_E_INVALID_MODE;
    } catch (...) {
      return false;
    }
  }

  // Must stay declared before expert_: the expert is given this address, and the reverse order
  // would destroy the handler while the expert still exists.
  SyncNotificationHandler handler_;
  // Held as E and not as Expert, because FirmwareRequest1 is not declared in Expert and is called
  // on the concrete type.
  std::unique_ptr<E> expert_;
};

}  // namespace hostkit
