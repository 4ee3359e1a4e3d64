#include "db/transaction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "db/exception.h"
#include "db/table.h"
#include "tests/support/job_gate.h"
#include "tests/support/sql_error.h"
#include "tests/support/temp_database.h"

namespace sql {
namespace {

const Field kItems[] = {
    Field(FieldUse::kKey),
    Field("batch", FieldType::kInteger, kNotNull),
    Field("name", FieldType::kText),
    Field(FieldUse::kEnd),
};

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Table items(db_.handle(), "items", kItems);
    items.query("PRAGMA synchronous = OFF");  // the loops commit often; durability is not tested
    items.create();
  }

  void addItem(int64_t batch, const std::string& name) {
    Table items(db_.handle(), "items", kItems);
    Record record(items.fields());
    record.setInteger("batch", batch);
    record.setString("name", name);
    items.addRecord(&record);
  }

  // Rows as a second connection to the file sees them: only what is committed.
  int committedRows(const std::string& where = "") {
    Database other;
    other.open(db_.path());
    Table items(other.getHandle(), "items", kItems);
    items.open(where);
    return items.recordCount();
  }

  testsupport::TempDatabase db_;
};

TEST_F(TransactionTest, CommitStoresTheBatch) {
  Transaction transaction;
  EXPECT_TRUE(transaction.begin(db_.database()));
  addItem(1, "a");
  addItem(1, "b");
  EXPECT_EQ(committedRows(), 0);
  EXPECT_TRUE(transaction.commit(db_.database()));
  EXPECT_EQ(committedRows(), 2);
}

TEST_F(TransactionTest, FailedStatementRollsBackAndTheNextBeginSucceeds) {
  auto batch = [&] {
    Transaction transaction;
    transaction.begin(db_.database());
    addItem(1, "a");
    Table(db_.handle(), "missing", kItems).open();
    transaction.commit(db_.database());
  };
  EXPECT_EQ(testsupport::SqlErrorOf(batch), "RecordSet::query: no such table: missing");
  EXPECT_EQ(committedRows(), 0);

  addItem(2, "outside");  // stored at once: the connection is not left inside a transaction
  EXPECT_EQ(committedRows(), 1);

  Transaction next;
  EXPECT_TRUE(next.begin(db_.database()));
  addItem(3, "c");
  EXPECT_TRUE(next.commit(db_.database()));
  EXPECT_EQ(committedRows(), 2);
}

TEST_F(TransactionTest, UncommittedTransactionRollsBackWhenItEnds) {
  {
    Transaction transaction;
    transaction.begin(db_.database());
    addItem(1, "a");
  }
  EXPECT_EQ(committedRows(), 0);
  Table items(db_.handle(), "items", kItems);
  items.open();
  EXPECT_EQ(items.recordCount(), 0);
}

TEST_F(TransactionTest, SecondBeginOnTheSameThreadThrows) {
  Transaction outer;
  outer.begin(db_.database());
  addItem(1, "a");
  Transaction inner;
  EXPECT_EQ(testsupport::SqlErrorOf([&] { inner.begin(db_.database()); }),
            "RecordSet::query: cannot start a transaction within a transaction");
  EXPECT_TRUE(outer.commit(db_.database()));
  EXPECT_EQ(committedRows(), 1);
}

TEST_F(TransactionTest, CommitWithoutBeginThrows) {
  Transaction transaction;
  EXPECT_EQ(testsupport::SqlErrorOf([&] { transaction.commit(db_.database()); }),
            "RecordSet::query: cannot commit - no transaction is active");
}

// A deferred foreign key makes COMMIT itself fail; the transaction must not stay open.
TEST_F(TransactionTest, FailedCommitRollsBack) {
  Table setup(db_.handle(), "parent", nullptr);
  setup.query("PRAGMA foreign_keys = ON");
  setup.query("CREATE TABLE parent (_ID INTEGER PRIMARY KEY)");
  setup.query(
      "CREATE TABLE child (_ID INTEGER PRIMARY KEY, parentId INTEGER REFERENCES parent(_ID) "
      "DEFERRABLE INITIALLY DEFERRED)");

  Transaction transaction;
  transaction.begin(db_.database());
  addItem(1, "a");
  setup.query("INSERT INTO child VALUES (1, 42)");
  EXPECT_EQ(testsupport::SqlErrorOf([&] { transaction.commit(db_.database()); }),
            "RecordSet::query: FOREIGN KEY constraint failed");
  EXPECT_EQ(committedRows(), 0);

  Transaction next;
  EXPECT_TRUE(next.begin(db_.database()));
  EXPECT_TRUE(next.commit(db_.database()));
}

TEST_F(TransactionTest, BeginOnAClosedDatabaseThrows) {
  Database closed;
  Transaction transaction;
  EXPECT_THROW(transaction.begin(closed), Exception);
  // The failed begin holds nothing: another thread can still use the open database.
  std::thread other([&] {
    Transaction t;
    t.begin(db_.database());
    t.commit(db_.database());
  });
  other.join();
}

TEST_F(TransactionTest, ConcurrentBatchesOnOneConnectionAllCommit) {
  constexpr int kThreads = 8;
  constexpr int kBatches = 200;
  constexpr int kRowsPerBatch = 3;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int b = 0; b < kBatches; ++b) {
        try {
          Transaction transaction;
          transaction.begin(db_.database());
          for (int r = 0; r < kRowsPerBatch; ++r) addItem(t, std::to_string(b));
          transaction.commit(db_.database());
        } catch (const Exception&) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(committedRows(), kThreads * kBatches * kRowsPerBatch);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(committedRows("batch = " + std::to_string(t)), kBatches * kRowsPerBatch);
  }
}

// True while thread tid of this process sleeps (waits for a lock or a condition), as the
// kernel reports it. Where that cannot be read, answers true, as if the thread were waiting.
bool IsAsleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The state follows the thread's name, which is in parentheses and may hold anything.
  const size_t nameEnd = line.rfind(')');
  return nameEnd == std::string::npos || line.size() <= nameEnd + 2 || line[nameEnd + 2] == 'S';
}

// A statement of another thread waits for the open transaction instead of becoming part of
// it, so rolling that transaction back cannot take the other thread's row with it. Past the
// gate the other thread has only its statement left; the transaction ends once that thread
// sleeps (waits for the database) or its statement is done (slipped in). Each round then checks
// the order (the statement ended only after the rollback began) and, at the end, the rows.
TEST_F(TransactionTest, ConcurrentStatementStaysOutOfAnotherThreadsTransaction) {
  constexpr int kRounds = 20;
  const Handle handle = db_.handle();  // taking one waits for the database too
  int endedInside = 0;
  for (int round = 0; round < kRounds; ++round) {
    testsupport::JobGate atStatement;
    atStatement.open();  // counts the other thread in without holding it
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::atomic<bool> ending{false};
    bool endedFirst = false;
    std::thread other;
    {
      Transaction transaction;
      transaction.begin(db_.database());
      addItem(1, "rolled back");
      other = std::thread([&] {
        Table items(handle, "items", kItems);
        Record record(items.fields());
        record.setInteger("batch", 2);
        record.setString("name", "kept");
        tid = ::gettid();
        atStatement.pass();
        items.addRecord(&record);
        endedFirst = !ending;
        done = true;
      });
      atStatement.waitEntered(1);
      while (!done && !IsAsleep(tid)) std::this_thread::yield();
      ending = true;  // before the rollback releases the database
    }
    other.join();
    if (endedFirst) ++endedInside;
  }
  EXPECT_EQ(endedInside, 0) << "statements that ended inside the transaction";
  EXPECT_EQ(committedRows("batch = 1"), 0);
  EXPECT_EQ(committedRows("batch = 2"), kRounds);
}

}  // namespace
}  // namespace sql
