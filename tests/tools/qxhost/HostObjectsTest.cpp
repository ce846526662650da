// The host's own COM objects: the bag collector keeps references, the sink prints events.
#include <gtest/gtest.h>

#include <sstream>

#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/ComPtr.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "tools/qxhost/session/NotificationSink.h"
#include "tools/qxhost/session/PropertyBagCollector.h"

namespace {

using qxhost::NotificationSink;
using qxhost::PropertyBagCollector;

// Builds an object whose only reference is the returned ComPtr's, which is what the counts below
// start from. A failing CreateInstance is reported with EXPECT, since gtest's ASSERT needs a
// function that returns void.
template <class T, class... Args>
ComPtr<T> Create(Args&&... args) {
  CQXComObject<T>* raw = nullptr;
  EXPECT_EQ(CQXComObject<T>::CreateInstance(&raw, std::forward<Args>(args)...), S_OK);
  return ComPtr<T>::Share(raw);
}

// Release returns the count that is left, so the pair reads it without changing it: 2 goes to 3
// and back, and 2 is returned.
ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST(PropertyBagCollector, KeepsOneReferencePerBagAndGivesThemBackInOrder) {
  const ComPtr<PropertyBagCollector> collector = Create<PropertyBagCollector>();
  const ComPtr<CtqDynamicPropertyBag> first = Create<CtqDynamicPropertyBag>();
  const ComPtr<CtqDynamicPropertyBag> second = Create<CtqDynamicPropertyBag>();
  EXPECT_EQ(collector->Add(first.get()), S_OK);
  EXPECT_EQ(collector->Add(second.get()), S_OK);
  EXPECT_EQ(collector->Add(nullptr), E_POINTER);
  // One reference is first's own, the other the collector's. The rejected null adds no item, so
  // the count below is 2.
  EXPECT_EQ(CountOf(first.get()), 2u);

  ULONG count = 0;
  EXPECT_EQ(collector->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2u);
  ComPtr<ItqSysPropertyBag4> got;
  EXPECT_EQ(collector->GetItem(1, got.put()), S_OK);
  EXPECT_EQ(got.get(), static_cast<ItqSysPropertyBag4*>(second.get()));
  // Index 2 is one past the end. got held second from the call before and must come back null, not
  // stale.
  EXPECT_EQ(collector->GetItem(2, got.put()), E_INVALIDARG);
  EXPECT_EQ(got.get(), nullptr);

  const std::vector<ComPtr<ItqSysPropertyBag4>> bags = collector->Bags();
  ASSERT_EQ(bags.size(), 2u);
  EXPECT_EQ(bags[0].get(), static_cast<ItqSysPropertyBag4*>(first.get()));
}

TEST(PropertyBagCollector, ReleasingTheCollectorReleasesItsBags) {
  const ComPtr<CtqDynamicPropertyBag> bag = Create<CtqDynamicPropertyBag>();
  {
    const ComPtr<PropertyBagCollector> collector = Create<PropertyBagCollector>();
    ASSERT_EQ(collector->Add(bag.get()), S_OK);
  }
  // The collector is gone with its scope, and its reference with it; only bag's own is left.
  EXPECT_EQ(CountOf(bag.get()), 1u);
}

TEST(NotificationSink, PrintsEachEventAsOneLine) {
  struct Case {
    ULONG event;
    const char* line;
  };
  // 9 stands for an event without a word of its own, which is printed as its number.
  constexpr Case kCases[] = {{1, "qxhost: notification: added\n"},
                             {2, "qxhost: notification: removed\n"},
                             {3, "qxhost: notification: changed\n"},
                             {9, "qxhost: notification: event 9\n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::ostringstream out;
    // The sink writes to out when it is notified, so out is declared first and outlives it.
    const ComPtr<NotificationSink> sink = Create<NotificationSink>(out);
    EXPECT_EQ(sink->Notify(nullptr, c.event, nullptr), S_OK);
    EXPECT_EQ(out.str(), c.line);
  }
}

TEST(NotificationSink, AnswersAsTheNotifyInterface) {
  std::ostringstream out;
  const ComPtr<NotificationSink> sink = Create<NotificationSink>(out);
  ComPtr<ItqSysPlugPlayNotify> notify;
  EXPECT_EQ(sink.As(notify), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(notify.get()), static_cast<IUnknown*>(sink.get()));
}

}  // namespace
