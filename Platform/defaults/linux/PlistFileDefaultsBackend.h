#pragma once

// User-defaults domains as XML property-list files "<domain>.plist" in the preferences folder.
// A change updates memory at once, so every reader sees it, and reaches the file behind it: the
// changes of one coalescing window go out as one atomic write, in order, the newest value of a
// key winning. With write-behind the write runs on its own queue, so nothing on the main queue
// waits for the disk; without a write queue it runs on the main queue once the window closes;
// without write-behind every change is written at once. synchronize() is the durable point: it
// returns once every earlier change of the domain is on disk (or says why it is not). Several
// processes may share a domain: under the folder's exclusive lock each re-reads the file and lays
// only the keys it changed over it, so no process erases another's writes and, for one key, the
// later write wins. Before each read of a domain the backend looks at its file (one stat): when
// another process has replaced or edited it, memory takes the file in again, with this
// process's changes that are not yet written laid over it, and observeExternalChanges() hears
// which keys changed; the version each write leaves, merged with the file, is taken in the same
// way, without reading the file again. A removal removes only a key that memory holds: another
// process's key that this one never took in stays. A file that cannot be read as a domain
// (unparsable, too large, or not a regular file) is kept aside: at the domain's first load the
// domain starts empty, with loadError() saying so; once it is held, memory is the good copy, kept
// and written back in the file's place. Every failure to read or write goes to observeFailures()
// on the main queue; a failed write keeps its changes, which the next change or synchronize()
// writes again. Main queue only (the writes run on the write queue); pending changes are written,
// and waited for, on destruction.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/defaults/DefaultsBackend.h"
#include "Platform/defaults/linux/PreferencesFolder.h"

namespace lumaro::platform {

class PlistFileDefaultsBackend final : public DefaultsBackend {
 public:
  // How long a change may wait for the changes after it before its domain is written.
  static constexpr Duration kCoalescingDelay = fromMilliseconds(250);

  // Where the writes behind the changes run. Both queues outlive the backend.
  struct WriteBehind {
    // `writeQueue`: the serial queue the files are written on; none: the main queue itself.
    explicit WriteBehind(MainQueue& mainQueue, WorkQueue* writeQueue = nullptr,
                         Duration delay = kCoalescingDelay)
        : mainQueue(mainQueue), writeQueue(writeQueue), delay(delay) {}

    MainQueue& mainQueue;
    WorkQueue* writeQueue;
    Duration delay;
  };

  // What meeting a domain file that cannot be parsed does with it: keepAside, as above; or
  // leaveInPlace, for a process that must change nothing it cannot read: the domain reads as
  // absent with its load failing, and a change of a key, which would be merged over the file,
  // fails (replacing or removing the whole domain still replaces the file).
  using UnparsableFile = PreferencesFolder::UnparsableFile;

  // Every change written at once. `writer` outlives the backend.
  PlistFileDefaultsBackend(std::filesystem::path preferencesFolder, FileWriter& writer,
                           UnparsableFile unparsable = UnparsableFile::keepAside);
  // Changes written behind them. `writer` outlives the backend and is used on the write queue.
  PlistFileDefaultsBackend(std::filesystem::path preferencesFolder, FileWriter& writer,
                           WriteBehind writeBehind,
                           UnparsableFile unparsable = UnparsableFile::keepAside);
  PlistFileDefaultsBackend(const PlistFileDefaultsBackend&) = delete;
  PlistFileDefaultsBackend& operator=(const PlistFileDefaultsBackend&) = delete;
  ~PlistFileDefaultsBackend() override;

  std::optional<PropertyList> value(std::string_view domain, std::string_view key) override;
  void setValue(std::string_view domain, std::string_view key, PropertyList value) override;
  void removeValue(std::string_view domain, std::string_view key) override;
  std::optional<PropertyListDictionary> domain(std::string_view name) override;
  void setDomain(std::string_view name, PropertyListDictionary values) override;
  void removeDomain(std::string_view name) override;
  Expected<void, DefaultsError> synchronize(std::string_view name) override;
  std::optional<DefaultsError> loadError(std::string_view name) override;

  std::filesystem::path fileFor(std::string_view domain) const { return folder_.fileFor(domain); }

 private:
  // The changes of one domain not yet handed to a write, oldest first folded into one.
  struct PendingChanges {
    // The whole domain was replaced or removed: the file becomes `base` with `changes` laid over.
    bool replaced = false;
    bool exists = true;  // with `replaced`: false when the domain was removed
    PropertyListDictionary base;
    // Keys set (a value) or removed (none) since; they win the merge with the file.
    std::map<std::string, std::optional<PropertyList>, std::less<>> changes;

    // The whole domain replaced by `values`, or removed when there are none.
    static PendingChanges replacement(std::optional<PropertyListDictionary> values);
    bool isEmpty() const { return !replaced && changes.empty(); }
    // These changes, older, with `newer` made after them laid over.
    PendingChanges followedBy(PendingChanges newer) &&;
  };
  // One look at a domain's file under the folder's lock: its place among all the looks this
  // backend took, and the file it saw (none: there was none).
  struct FileVersion {
    std::uint64_t order = 0;
    std::optional<PreferencesFolder::FileIdentity> identity;
  };
  // What one write of a domain did.
  struct WriteOutcome {
    std::string domain;
    // Written (or read back); or why it could not be.
    Expected<void, DefaultsError> result;
    // The file met was unparsable and was kept aside; only this process's changes remain.
    std::optional<DefaultsError> keptAside;
  };
  struct Writes;

  struct Domain {
    bool loaded = false;
    bool exists = false;
    PropertyListDictionary values;
    std::optional<DefaultsError> loadError;
    // Changes made here so far, numbered from 1.
    std::uint64_t changeCount = 0;
    // The changes made here that the file may not hold yet: each key with the number of its
    // latest change, and the number of the latest replacement of the whole domain (0: none).
    std::map<std::string, std::uint64_t, std::less<>> unwrittenKeys;
    std::uint64_t unwrittenReplacement = 0;
    // The version of the file memory holds.
    FileVersion file;
    // Keys another process changed that are still to be announced.
    std::vector<std::string> unannounced;
    // Announcements of another process's change under way.
    int announcing = 0;
    // The scheduled write of the domain's pending changes.
    TimerSlot pendingWrite;
  };

  // The domain, loaded at its first use. A write needs no more: its merge takes the file in.
  Domain& loadedDomain(std::string_view name);
  // The domain for a read: loaded, and taken in again when its file changed since.
  Domain& currentDomain(std::string_view name);
  // Takes the file in again when it is no longer the version memory holds: the version this
  // process's latest write left, else the file as it is read now.
  void takeInChangedFile(std::string_view name, Domain& domain);
  // Reads the domain's file under the folder's lock: the domain's first load, or a later one.
  void readDomain(std::string_view name, Domain& domain, bool first);
  // Takes in the version this process's latest write left when it is newer than memory's (and,
  // with `onlyFile`, when it is that file). False when there is none such.
  bool takeInLatestWrite(std::string_view name, Domain& domain,
                         const std::optional<PreferencesFolder::FileIdentity>* onlyFile);
  // Memory becomes the file's values (`exists`: there is a file) with this process's changes
  // after the first `writtenThrough` laid over them; the keys whose values changed are to be
  // announced. Nothing when memory holds a later version. A `partial` file holds only this
  // process's changes, laid over an unreadable file that was kept aside: memory keeps the keys
  // it lacks.
  void takeIn(Domain& domain, const FileVersion& version, const PropertyListDictionary& values,
              bool exists, std::uint64_t writtenThrough, bool partial = false);
  // Counts an operation under way. The keys taken in during operations are announced when the
  // outermost ends, after its own read or write, so an observer that reads them again reads
  // what the operation left (an assignment that is storing its value is never undone under it).
  class Operation;
  void announceTakenIn();
  // Records the change of `key` (none: of the whole domain) in the domain's pending changes and
  // schedules their write.
  template <class Change>
  void changed(std::string_view name, Domain& domain, std::optional<std::string_view> key,
               Change&& change);
  // Records every key memory holds as changed, to be laid over the file again: the file held
  // here was found unreadable and kept aside. Nothing when the domain does not exist.
  void writeBack(std::string_view name, Domain& domain);
  // Hands `change`, numbered `number`, to the domain's pending changes and schedules their write.
  template <class Change>
  void pend(std::string_view name, Domain& domain, std::uint64_t number, Change&& change);
  // Reports what the write met, and takes in the version of the file it left.
  Expected<void, DefaultsError> apply(WriteOutcome outcome);
  // Runs `work` on the write queue, behind every write scheduled before it, and waits for it;
  // without a write queue, here.
  void onWriteQueue(const std::function<void()>& work);

  // Loads run here on the main queue; writes on `writes_`, which has a folder of its own.
  PreferencesFolder folder_;
  std::optional<WriteBehind> writeBehind_;
  std::map<std::string, Domain, std::less<>> domains_;
  // Shared with the work posted to the write queue, which may run after the backend ends.
  std::shared_ptr<Writes> writes_;
  // With a write queue: the written domains' outcomes hop back through it, and those still
  // queued end with the backend.
  std::optional<MainQueueScope> scope_;
  // The operations under way (Operation).
  int operations_ = 0;
  // Set while the backend ends: what its last writes take in is announced to no one.
  bool ending_ = false;
};

}  // namespace lumaro::platform
