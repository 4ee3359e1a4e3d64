// The unit-package download relay as pages see it: app.downloadUnitZipFile and its removal
// functions, the request to the browser side, and the download job's replies coming back
// through the renderer's relay.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge_fixture.h"
#include "core/engine_units.h"
#include "core/running_engine.h"
#include "platform/code_page.h"
#include "platform/uuid.h"

namespace bridge {
namespace {

// Turns UTF-16 results into UTF-8 so handles and statuses compare as std::string.
std::string RelayNarrow(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

CefRefPtr<CefV8Value> RelayInt(int value) { return CefV8Value::CreateInt(value); }
CefRefPtr<CefV8Value> RelayText(const std::u16string& value) {
  return CefV8Value::CreateString(value);
}

// A "JsExt.UzfDownload" reply of the download job.
CefRefPtr<CefProcessMessage> UzfReply(int unitType, int unitId, const std::u16string& status) {
  // Builds a reply in the shape UzfDownloadRelay accepts: type and id as ints, then the status as
  // a string.
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(u"JsExt.UzfDownload");
  message->GetArgumentList()->SetInt(0, unitType);
  message->GetArgumentList()->SetInt(1, unitId);
  message->GetArgumentList()->SetString(2, status);
  return message;
}

class UnitDownloadRelayTest : public BridgeFixture {
 protected:
  // A default Answer (empty handle, progress -1) marks a call that threw or returned some other
  // shape.
  struct Answer {
    std::string handle;
    int progress = -1;
  };

  // app.downloadUnitZipFile(unitType, unitId, path, callback or null) from page (the main
  // page when null).
  Answer download(int unitType, int unitId, CefRefPtr<CefV8Value> callback,
                  CefRefPtr<CefV8Context> page = nullptr) {
    const platform::ScriptCallResult result =
        call(u"downloadUnitZipFile",
             {RelayInt(unitType), RelayInt(unitId), RelayText(u"p"),
              callback ? callback : CefV8Value::CreateNull()},
             page);
    EXPECT_FALSE(result.threw);
    // Returning the default avoids reading elements from a result that is not a two-element array.
    if (result.threw || result.value->GetArrayLength() != 2) return Answer();
    return {RelayNarrow(result.value->GetValue(0)->GetStringValue()),
            result.value->GetValue(1)->GetIntValue()};
  }

  // The download job's reply, sent to the renderer side as the browser side sends it.
  void reply(int unitType, int unitId, const std::u16string& status) {
    // Running until idle lets the relay and every callback it reaches finish before the test looks
    // at them.
    browser_->SendProcessMessage(PID_RENDERER, UzfReply(unitType, unitId, status));
    platform::RunUntilIdle();
  }

  // The download requests the browser side has received.
  std::vector<CefRefPtr<CefProcessMessage>> requests() {
    // Pending tasks run first, so requests the renderer posted have reached the client.
    platform::RunUntilIdle();
    std::vector<CefRefPtr<CefProcessMessage>> found;
    for (const auto& message : client_->messages()) {
      // Requests share the replies' message name; every other message the client received is
      // skipped.
      if (message->GetName() == u"JsExt.UzfDownload") found.push_back(message);
    }
    return found;
  }

  std::optional<core::UzfDownloadEntry> package(int unitType, int unitId) {
    // The matching entry is copied out inside the engine's reader, so nothing of the map is held
    // once it returns.
    return engine_.readUnitPackages(
        [&](const core::UnitPackageMap& packages) -> std::optional<core::UzfDownloadEntry> {
          auto it = packages.find(core::UnitKey{unitType, unitId});
          if (it == packages.end()) return std::nullopt;
          return it->second;
        });
  }

  // A page of another browser, on the program's own origin.
  CefRefPtr<CefV8Context> pageOfAnotherBrowser() {
    // A second browser of the same client, so its page has the same origin but a different
    // browser.
    CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(client_);
    browser->GetMainFrame()->LoadString(u"<html></html>",
                                        u"http://brevalle.local/webteacher/a.html");
    platform::RunUntilIdle();
    return platform::CreateScriptContext(browser, browser->GetMainFrame());
  }
};

TEST_F(UnitDownloadRelayTest, TwoPagesAskingForOneUnitShareOneRequestAndHearEveryReply) {
  std::vector<std::string> heard;  // "page:status", in call order
  const auto listener = [&heard](const std::string& page) {
    return platform::CreateScriptFunction(
        [&heard, page](const CefV8ValueList& arguments, std::u16string&) {
          // arguments[1] is the reply array [type, id, status]; only the status is recorded,
          // prefixed with the page name.
          heard.push_back(page + ":" + RelayNarrow(arguments[1]->GetValue(2)->GetStringValue()));
          return CefRefPtr<CefV8Value>();
        });
  };
  CefRefPtr<CefV8Value> first = listener("first");
  CefRefPtr<CefV8Value> second = listener("second");
  // A second script context of the same browser and frame, from which the second callback
  // registers.
  CefRefPtr<CefV8Context> otherPage =
      platform::CreateScriptContext(browser_, browser_->GetMainFrame());

  const Answer a = download(5, 1203, first);
  const std::string prefix = "uzf_dl#";
  // A handle is the prefix followed by 36 characters of UUID text, so 7 + 36 = 43 characters.
  ASSERT_EQ(a.handle.size(), prefix.size() + 36);
  EXPECT_EQ(a.handle.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(platform::IsUuidText(a.handle.substr(prefix.size()))) << a.handle;
  // A fresh download answers progress 0 and sends exactly one request.
  EXPECT_EQ(a.progress, 0);
  ASSERT_EQ(requests().size(), 1u);

  reply(5, 1203, u"57");
  const std::vector<platform::ScriptFunctionCall> calls = platform::ScriptFunctionCalls(first);
  ASSERT_EQ(calls.size(), 1u);
  // The callback gets no receiver object, runs in the context that registered it, and receives the
  // message name and the reply array.
  EXPECT_FALSE(calls[0].object);
  EXPECT_TRUE(context_->IsSame(calls[0].context));
  ASSERT_EQ(calls[0].arguments.size(), 2u);
  EXPECT_EQ(calls[0].arguments[0]->GetStringValue(), u"JsExt.UzfDownload");
  CefRefPtr<CefV8Value> array = calls[0].arguments[1];
  ASSERT_EQ(array->GetArrayLength(), 3);
  EXPECT_EQ(array->GetValue(0)->GetIntValue(), 5);
  EXPECT_EQ(array->GetValue(1)->GetIntValue(), 1203);
  EXPECT_EQ(array->GetValue(2)->GetStringValue(), u"57");

  // Asking again from another page while the download runs gets a new handle and the last progress
  // (57), and sends no second request.
  const Answer b = download(5, 1203, second, otherPage);
  EXPECT_NE(b.handle, a.handle);
  EXPECT_EQ(b.progress, 57);
  EXPECT_EQ(requests().size(), 1u) << "the second page waits for the same download";

  heard.clear();
  reply(5, 1203, u"80");
  reply(5, 1203, u"OVT_OK");
  // Callbacks are heard in handle order, not registration order, so the expected order follows
  // from comparing the two random handles.
  const bool firstLeads = a.handle < b.handle;
  const std::string lead = firstLeads ? "first" : "second";
  const std::string follow = firstLeads ? "second" : "first";
  EXPECT_EQ(heard, (std::vector<std::string>{lead + ":80", follow + ":80", lead + ":OVT_OK",
                                             follow + ":OVT_OK"}));
  EXPECT_TRUE(engine_.isUnitZipFileReady(5, 1203));
  // Each callback runs in its own page's context, here the second page's.
  EXPECT_TRUE(otherPage->IsSame(platform::ScriptFunctionCalls(second).back().context));

  // Ready: no callback is kept and nothing is sent; the progress is the last one reported.
  CefRefPtr<CefV8Value> late = listener("late");
  // Once ready, a call keeps no callback, sends nothing, and answers an empty handle and the last
  // numeric progress: 80, because OVT_OK is not a number.
  const Answer c = download(5, 1203, late);
  EXPECT_EQ(c.handle, "");
  EXPECT_EQ(c.progress, 80);
  // A later reply for the ready unit reaches no one, so the count stays at the four heard before.
  reply(5, 1203, u"90");
  EXPECT_EQ(heard.size(), 4u) << "the callbacks went with the final status";
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(UnitDownloadRelayTest, TheRequestCarriesTheUnitItsPathAndAnExtraTextWhenThereIsOne) {
  struct Case {
    const char* what;
    int unitId;
    const char16_t* path;
    const char16_t* extra;  // downloadUnitZipFileEx when not null
  };
  const Case cases[] = {
      {"plain", 1, u"unit/a.zip", nullptr},
      {"a Chinese path and an extra text", 2, u"教材/a.zip", u"v=2"},
      {"an empty extra text", 3, u"b.zip", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CefV8ValueList arguments = {RelayInt(5), RelayInt(c.unitId), RelayText(c.path)};
    // An extra text goes between the path and the callback, which selects downloadUnitZipFileEx.
    if (c.extra) arguments.push_back(RelayText(c.extra));
    arguments.push_back(CefV8Value::CreateNull());
    const platform::ScriptCallResult result =
        call(c.extra ? u"downloadUnitZipFileEx" : u"downloadUnitZipFile", arguments);
    // No callback: nothing is kept, but the download starts.
    ASSERT_EQ(result.value->GetArrayLength(), 2);
    // With a null callback the handle is empty and the progress 0, yet a request is still sent.
    EXPECT_EQ(result.value->GetValue(0)->GetStringValue(), u"");
    EXPECT_EQ(result.value->GetValue(1)->GetIntValue(), 0);

    CefRefPtr<CefListValue> request = requests().back()->GetArgumentList();
    // An empty extra text is left out of the request, so only a non-empty one makes four
    // arguments; the third case sends three.
    const bool withExtra = c.extra && *c.extra;
    ASSERT_EQ(request->GetSize(), withExtra ? 4u : 3u);
    EXPECT_EQ(request->GetType(0), VTYPE_INT);
    EXPECT_EQ(request->GetInt(0), 5);
    EXPECT_EQ(request->GetInt(1), c.unitId);
    EXPECT_EQ(request->GetString(2), c.path);
    if (withExtra) {
      EXPECT_EQ(request->GetString(3), c.extra);
    }
  }
  // Three distinct unit ids, so each case sent exactly one request.
  EXPECT_EQ(requests().size(), 3u);
}

TEST_F(UnitDownloadRelayTest, AnInstalledUnitAnswersAnEmptyHandleAndFullProgressWithoutARequest) {
  // Unit (1, 12) is marked installed with progress 100 before any call.
  engine_.changeUnitPackages([](core::UnitPackageMap& packages) {
    packages[core::UnitKey{1, 12}] = core::UzfDownloadEntry{1, 12, "x", true, 100};
  });
  CefRefPtr<CefV8Value> fn = platform::CreateScriptFunction();
  const Answer answer = download(1, 12, fn);
  EXPECT_EQ(answer.handle, "");
  EXPECT_EQ(answer.progress, 100);
  // The reply reaches no callback, since none was kept, and no request was ever sent.
  reply(1, 12, u"OVT_OK");
  EXPECT_TRUE(platform::ScriptFunctionCalls(fn).empty());
  EXPECT_TRUE(requests().empty());
}

TEST_F(UnitDownloadRelayTest, ANewUnitsFolderFollowsItsTypeAndId) {
  struct Case {
    int unitType;
    int unitId;
    const char* folder;
  };
  // Type 13 with a negative id goes to the film folder, but with id 4 it nests; types 20 to 22
  // share ListenLib whatever the id, 23 uses WordExLib, and the rest nest type then id, negative
  // ids included, so (5, -3) gives /unit_zip_dl/5/-3.
  const Case cases[] = {
      {13, -7, "/film_wav_dl"},           {13, 4, "/unit_zip_dl/13/4"},
      {20, 3, "/unit_zip_dl/ListenLib"},  {21, 9, "/unit_zip_dl/ListenLib"},
      {22, -1, "/unit_zip_dl/ListenLib"}, {23, 1, "/unit_zip_dl/WordExLib"},
      {24, 2, "/unit_zip_dl/24/2"},       {5, 1203, "/unit_zip_dl/5/1203"},
      {5, -3, "/unit_zip_dl/5/-3"},
  };
  for (const Case& c : cases) {
    // Even without a callback the call records an entry under the fixture's folder: not ready,
    // progress 0.
    download(c.unitType, c.unitId, nullptr);
    const std::optional<core::UzfDownloadEntry> entry = package(c.unitType, c.unitId);
    ASSERT_TRUE(entry) << c.unitType << "/" << c.unitId;
    EXPECT_EQ(entry->folder, dir_.path() + c.folder);
    EXPECT_FALSE(entry->ready);
    EXPECT_EQ(entry->progress, 0);
  }
}

// The map is brought up to the reply before the callbacks hear it.
TEST_F(UnitDownloadRelayTest, AFinalStatusEndsTheDownloadAfterTheCallbacksHeardIt) {
  struct Case {
    const char* what;
    int unitType;
    int unitId;
    const char16_t* status;
    bool ready;  // afterwards; otherwise the unit is absent and downloads anew
  };
  // OVT_OK makes a unit ready, except a type-13 unit with a negative id, which OVT_ERROR also
  // removes from the map.
  const Case cases[] = {
      {"done", 5, 4, u"OVT_OK", true},
      {"a dubbing track done", 13, -7, u"OVT_OK", false},
      {"failed", 5, 6, u"OVT_ERROR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<bool> readyInside;
    CefRefPtr<CefV8Value> fn =
        platform::CreateScriptFunction([&](const CefV8ValueList&, std::u16string&) {
          // The readiness seen inside the callback shows the map is updated first: false while
          // "42" is handed out, then the final state.
          readyInside.push_back(engine_.isUnitZipFileReady(c.unitType, c.unitId));
          return CefRefPtr<CefV8Value>();
        });
    const size_t requestsBefore = requests().size();
    download(c.unitType, c.unitId, fn);
    reply(c.unitType, c.unitId, u"42");
    ASSERT_TRUE(package(c.unitType, c.unitId));
    // A numeric status is stored as the unit's progress.
    EXPECT_EQ(package(c.unitType, c.unitId)->progress, 42);
    reply(c.unitType, c.unitId, c.status);
    EXPECT_EQ(readyInside, (std::vector<bool>{false, c.ready}));
    EXPECT_EQ(engine_.isUnitZipFileReady(c.unitType, c.unitId), c.ready);
    EXPECT_EQ(package(c.unitType, c.unitId).has_value(), c.ready);

    // A ready unit keeps its last progress; an absent one downloads anew.
    const Answer again = download(c.unitType, c.unitId, nullptr);
    // A ready unit answers its last numeric progress (42) without a request; an absent one starts
    // at 0 and sends a second request.
    EXPECT_EQ(again.progress, c.ready ? 42 : 0);
    EXPECT_EQ(requests().size(), requestsBefore + (c.ready ? 1 : 2));
    reply(c.unitType, c.unitId, u"43");
    // The final status dropped the callback, so the reply "43" to the new download leaves it at
    // two calls.
    EXPECT_EQ(platform::ScriptFunctionCalls(fn).size(), 2u) << "no callback after the end";
  }
}

// A page that asks for the unit again from the callback that heard "OVT_ERROR" starts a new
// download, and its new callback hears that download's replies.
TEST_F(UnitDownloadRelayTest, ARetryFromTheErrorCallbackSendsItsRequest) {
  std::vector<std::string> heard;
  // Declared before it is assigned, so the lambda can capture itself by reference and register a
  // copy of itself as the retry's callback.
  platform::ScriptFunctionBody listener;
  listener = [&](const CefV8ValueList& arguments, std::u16string&) {
    heard.push_back(RelayNarrow(arguments[1]->GetValue(2)->GetStringValue()));
    // The retry is made from inside the callback, while the error reply is still being handed out.
    if (heard.back() == "OVT_ERROR") {
      platform::CallNativeFunction(
          CefV8Context::GetCurrentContext(), u"downloadUnitZipFile",
          {RelayInt(5), RelayInt(9), RelayText(u"p"), platform::CreateScriptFunction(listener)});
    }
    return CefRefPtr<CefV8Value>();
  };
  download(5, 9, platform::CreateScriptFunction(listener));
  ASSERT_EQ(requests().size(), 1u);
  reply(5, 9, u"OVT_ERROR");
  // The retry sent its own request, and the unit is back in the map but not ready.
  EXPECT_EQ(requests().size(), 2u);
  ASSERT_TRUE(package(5, 9));
  EXPECT_FALSE(package(5, 9)->ready);
  // Only the retry's callback is still registered, so this reply adds just one entry.
  reply(5, 9, u"OVT_OK");
  EXPECT_EQ(heard, (std::vector<std::string>{"OVT_ERROR", "OVT_OK"}));
  EXPECT_TRUE(engine_.isUnitZipFileReady(5, 9));
}

TEST_F(UnitDownloadRelayTest, AnIllFormedReplyChangesNothing) {
  CefRefPtr<CefV8Value> fn = platform::CreateScriptFunction();
  download(5, 7, fn);
  // One valid reply first fixes the state every case must leave alone: one call and progress 30.
  reply(5, 7, u"30");
  ASSERT_EQ(platform::ScriptFunctionCalls(fn).size(), 1u);

  struct Case {
    const char* what;
    CefRefPtr<CefProcessMessage> message;
  };
  CefRefPtr<CefProcessMessage> number = UzfReply(5, 7, u"");
  // The status slot is overwritten with an int, and in the next message with a double.
  number->GetArgumentList()->SetInt(2, 57);
  CefRefPtr<CefProcessMessage> fraction = UzfReply(5, 7, u"");
  fraction->GetArgumentList()->SetDouble(2, 57.0);
  CefRefPtr<CefProcessMessage> four = UzfReply(5, 7, u"OVT_ERROR");
  four->GetArgumentList()->SetString(3, u"x");
  CefRefPtr<CefProcessMessage> two = UzfReply(5, 7, u"");
  // Shrinking the list to two drops the status.
  two->GetArgumentList()->SetSize(2);
  CefRefPtr<CefProcessMessage> renamed = CefProcessMessage::Create(u"JsExt.UzfDownload#x");
  renamed->GetArgumentList()->SetInt(0, 5);
  renamed->GetArgumentList()->SetInt(1, 7);
  renamed->GetArgumentList()->SetString(2, u"OVT_ERROR");
  const Case cases[] = {{"a number status", number},
                        {"a fractional status", fraction},
                        {"four arguments", four},
                        {"two arguments", two},
                        {"another name", renamed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These go straight to the engine's dispatch on the renderer thread, not through
    // UzfDownloadRelay, so the engine's own check of the message is what is tested.
    ASSERT_TRUE(platform::RunOnThreadAndWait(
        TID_RENDERER, [&] { engine_.dispatchUzfDownload(5, 7, c.message); }));
    EXPECT_EQ(platform::ScriptFunctionCalls(fn).size(), 1u);
    ASSERT_TRUE(package(5, 7));
    EXPECT_EQ(package(5, 7)->progress, 30);
  }
}

TEST_F(UnitDownloadRelayTest, ACallbackIsRemovedOnlyByItsOwnBrowser) {
  CefRefPtr<CefV8Value> fn = platform::CreateScriptFunction();
  const Answer answer = download(5, 8, fn);
  // Removal takes type, id and the handle turned back into UTF-16, and answers whether a callback
  // was removed.
  const auto remove = [&](int unitId, CefRefPtr<CefV8Context> page) {
    return call(u"RemoveUzfDownloadCallback",
                {RelayInt(5), RelayInt(unitId),
                 RelayText(platform::MultiByteToWide(platform::CodePage::kUtf8, answer.handle))},
                page)
        .value->GetBoolValue();
  };
  // The right handle from another browser's page, or the wrong unit id from the owning page,
  // removes nothing, so the callback still hears "10".
  EXPECT_FALSE(remove(8, pageOfAnotherBrowser()));
  EXPECT_FALSE(remove(9, context_));
  reply(5, 8, u"10");
  EXPECT_EQ(platform::ScriptFunctionCalls(fn).size(), 1u);
  EXPECT_TRUE(remove(8, context_));
  // Removing the same handle a second time answers false.
  EXPECT_FALSE(remove(8, context_));
  reply(5, 8, u"20");
  EXPECT_EQ(platform::ScriptFunctionCalls(fn).size(), 1u);
  EXPECT_EQ(package(5, 8)->progress, 20) << "the download goes on without listeners";
}

// Callbacks that change the unit's callbacks while a reply is being handed out to them.
TEST_F(UnitDownloadRelayTest, CallbacksMayChangeTheCallbacksOfTheirUnitDuringAReply) {
  // What the first callback called does, from its page; listener makes one more callback.
  using Action = void (*)(CefRefPtr<CefV8Context> page, const std::vector<std::string>& handles,
                          const platform::ScriptFunctionBody& listener);
  struct Case {
    const char* what;
    Action act;
    size_t callsDuringTheReply;
    size_t callsOfTheNextReply;
  };
  // Removing all callbacks, or each by handle, during the first call stops the second callback in
  // that same reply and every later one; asking again adds a third callback that misses the
  // current reply but hears the next, giving 2 then 3 calls.
  const Case cases[] = {
      {"removes all of its page's",
       [](CefRefPtr<CefV8Context> page, const std::vector<std::string>&,
          const platform::ScriptFunctionBody&) {
         platform::CallNativeFunction(page, u"RemoveAllUzfDownloadCallback", {});
       },
       1, 0},
      {"removes every callback of the unit",
       [](CefRefPtr<CefV8Context> page, const std::vector<std::string>& handles,
          const platform::ScriptFunctionBody&) {
         for (const std::string& handle : handles) {
           platform::CallNativeFunction(
               page, u"RemoveUzfDownloadCallback",
               {RelayInt(6), RelayInt(1), RelayText(std::u16string(handle.begin(), handle.end()))});
         }
       },
       1, 0},
      {"asks for the unit again",
       [](CefRefPtr<CefV8Context> page, const std::vector<std::string>&,
          const platform::ScriptFunctionBody& listener) {
         platform::CallNativeFunction(
             page, u"downloadUnitZipFile",
             {RelayInt(6), RelayInt(1), RelayText(u"p"), platform::CreateScriptFunction(listener)});
       },
       2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears callbacks that context_ kept from the previous case, so each case starts with just
    // its own two.
    ASSERT_TRUE(platform::RunOnThreadAndWait(
        TID_RENDERER, [&] { engine_.RemoveAllUzfDownloadCallback(context_); }));
    size_t calls = 0;
    // The action runs only once, in whichever callback is called first.
    bool acted = false;
    // Filled by the two downloads before any reply; the action reads it through the listener's
    // reference.
    std::vector<std::string> handles;
    const platform::ScriptFunctionBody listener = [&](const CefV8ValueList&, std::u16string&) {
      ++calls;
      if (!acted) {
        acted = true;
        c.act(CefV8Context::GetCurrentContext(), handles, listener);
      }
      return CefRefPtr<CefV8Value>();
    };
    handles.push_back(download(6, 1, platform::CreateScriptFunction(listener)).handle);
    handles.push_back(download(6, 1, platform::CreateScriptFunction(listener)).handle);
    reply(6, 1, u"10");
    EXPECT_EQ(calls, c.callsDuringTheReply);
    calls = 0;
    reply(6, 1, u"20");
    EXPECT_EQ(calls, c.callsOfTheNextReply);
  }
  // No case sends a final status, so unit (6, 1) stays in progress and only the first case's call
  // sent a request.
  EXPECT_EQ(requests().size(), 1u) << "the unit was downloading all along";
}

// Pages rendered on IO read the package map while the relay changes it on the renderer. A
// reader never sees a failed unit ready nor a ready one fall back, and its last pass, begun
// once the relay is done, sees every unit as the replies left it.
TEST_F(UnitDownloadRelayTest, ConcurrentPageReadersAndRepliesShareThePackageMap) {
  constexpr int kUnits = 200;
  std::atomic<bool> stop{false};
  // The relay starts only once the reader task is running on IO.
  std::promise<void> reading;
  // Written by the reader only; read once it has finished.
  std::vector<int> wrong;
  std::vector<bool> lastPass(kUnits, false);
  ASSERT_TRUE(PostTask(TID_IO, [&] {
    std::vector<bool> seenReady(kUnits, false);
    reading.set_value();
    // stop is read at the start of a pass, so the pass that first sees it set began after the
    // relay finished and is the last.
    for (bool last = false; !last;) {
      last = stop.load();
      for (int id = 0; id < kUnits; ++id) {
        const bool ready = engine_.isUnitZipFileReady(5, id);
        // Even ids get OVT_ERROR and must never read ready, and an id once seen ready must stay
        // ready.
        if ((ready && id % 2 == 0) || (!ready && seenReady[id])) wrong.push_back(id);
        seenReady[id] = seenReady[id] || ready;
        lastPass[id] = ready;
      }
    }
  }));
  reading.get_future().wait();
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
    CefRefPtr<CefV8Value> fn = platform::CreateScriptFunction();
    for (int id = 0; id < kUnits; ++id) {
      int progress = 0;
      // Each unit is registered, then gets progress 50, then its final status, all inside one
      // renderer task.
      engine_.downloadUnitZipFile(5, id, "p", "", browser_->GetIdentifier(), context_, fn,
                                  progress);
      engine_.dispatchUzfDownload(5, id, UzfReply(5, id, u"50"));
      engine_.dispatchUzfDownload(5, id, UzfReply(5, id, id % 2 ? u"OVT_OK" : u"OVT_ERROR"));
    }
  }));
  stop = true;
  // Waiting for an empty IO task lets the reader's loop finish before wrong and lastPass are read
  // here.
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_IO, [] {}));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong readings, the first of unit "
                             << (wrong.empty() ? -1 : wrong.front());
  // Only odd ids ended with OVT_OK, so only they read ready in the last pass.
  for (int id = 0; id < kUnits; ++id) EXPECT_EQ(lastPass[id], id % 2 == 1) << id;
}

}  // namespace
}  // namespace bridge
