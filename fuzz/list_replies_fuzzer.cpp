// The paged list replies of the synchronisation: the input is taken as one page's reply of
// each paged list request, stored as a send stores it, read for its page count and time stamp
// and written by the request's own saver into the user's database. After every input a page
// must begin and commit again: no saver leaves its transaction open.

#include <cstdint>
#include <string>

#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/transaction.h"
#include "fuzz/fuzz_support.h"
#include "webapi/book_list_new_request.h"
#include "webapi/book_list_teacher_request.h"
#include "webapi/film_track_list_new_request.h"
#include "webapi/get_exam_question_exist_book_request.h"
#include "webapi/get_paper_result_list_request.h"
#include "webapi/paper_list_request.h"
#include "webapi/part_list_request.h"
#include "webapi/result_list_request.h"
#include "webapi/shared_track_list_request.h"
#include "webapi/task_list_request.h"
#include "webapi/task_remark_request.h"
#include "webapi/test_list_request.h"

namespace {

// Nothing is ever sent to it.
constexpr char kBaseUrl[] = "http://127.0.0.1:9/";

// A request whose reply is set as a completed send sets it.
template <typename Request>
class Replied : public Request {
 public:
  Replied(const std::string& reply, core::RunningEngine& engine) : Request(kBaseUrl, engine) {
    this->setPaging("42", "", "0");
    this->storeReply(reply, false);
    this->totalPage();
    this->replyTimestamp();
  }
};

struct Engine {
  fuzz::ScratchFolder folder;
  core::RunningEngine engine;

  Engine() {
    engine.configure(folder.path(), kBaseUrl, kBaseUrl, "1.0.0");
    engine.switchUser(1);
    if (!engine.openUserDatabase().isOpen()) fuzz::Fail("no user database");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine fixture;
  core::RunningEngine& engine = fixture.engine;
  const std::string reply = fuzz::InputText(data, size);

  Replied<webapi::TaskListRequest>(reply, engine).saveTaskList();
  Replied<webapi::TestListRequest>(reply, engine).saveTestList();
  Replied<webapi::PaperListRequest>(reply, engine).savePaperList();
  Replied<webapi::PartListRequest>(reply, engine).savePartList(size % 2 == 0);
  Replied<webapi::FilmTrackListNewRequest>(reply, engine).saveUnitList(size % 2 == 1);
  Replied<webapi::GetExamQuestionExistBookRequest>(reply, engine).saveBookExercises(size % 2 == 0);
  Replied<webapi::GetPaperResultListRequest>(reply, engine).savePaperResults();
  Replied<webapi::TaskRemarkRequest>(reply, engine).saveRemarkList();
  Replied<webapi::BookListNewRequest>(reply, engine).saveBookList(size % 2 == 0);
  Replied<webapi::BookListTeacherRequest>(reply, engine).saveBookList(size % 2 == 1);
  Replied<webapi::ResultListRequest>(reply, engine).saveResultList();
  Replied<webapi::SharedTrackListRequest>(reply, engine).saveSharedTrackList();

  try {
    const core::UserDatabase database = engine.openUserDatabase();
    sql::Transaction transaction;
    transaction.begin(database.getHandle());
    transaction.commit(database.getHandle());
  } catch (const sql::Exception& e) {
    fuzz::Fail(std::string("a saver left the database unusable: ") + e.what());
  }
  return 0;
}
