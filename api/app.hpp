// The one state every command shares: the open document behind its lock, and where this
// instance's recovery files go and under which name.
#pragma once

#include "api/carried_settings.hpp"
#include "api/clipboard_source.hpp"
#include "core/document/document.hpp"
#include "core/preset/presets_cache.hpp"
#include "platform/data_folder.hpp"
#include "platform/instance_lock.hpp"
#include "run/ultimate.hpp"
#include "run/vice/run.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kelvorin::api {

// Exclusive access to the document until it goes out of scope.
class DocumentGuard {
public:
    DocumentGuard(std::mutex& mutex, core::Document& document) : lock_(mutex), document_(&document) {}
    core::Document& operator*() const { return *document_; }
    core::Document* operator->() const { return document_; }

private:
    std::unique_lock<std::mutex> lock_;
    core::Document* document_;
};

// Exclusive access to a value the App keeps behind a mutex of its own, until it goes out of scope.
template <class T>
class Guarded {
public:
    Guarded(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
};

// What autosave keeps between commands, each behind its own lock, held only for short steps.
struct RecoverySlots {
    std::mutex lock_mutex;
    std::optional<platform::LockedFile> instance_lock;  // held until the process ends
    std::mutex source_mutex;
    // The picture last written as this instance's PNG; keeps it alive in no way.
    std::weak_ptr<const core::SourcePicture> recovery_source;
};

class App {
public:
    // A blank koala document; touches no file. `pipeline` is the conversion the documents use.
    explicit App(std::shared_ptr<const core::ConversionPipeline> pipeline, std::filesystem::path data = platform::data_folder());

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const std::filesystem::path& recovery_dir() const { return recovery_dir_; }
    const std::string& instance_id() const { return instance_id_; }
    const std::shared_ptr<const core::ConversionPipeline>& pipeline() const { return pipeline_; }

    // The lock is a plain mutex released on every way out of a command, an exception included, so
    // a command that failed half-way never leaves it unusable.
    DocumentGuard lock_document() { return DocumentGuard(document_mutex_, document_); }
    RecoverySlots& recovery_slots() { return recovery_; }

    // The settings carried from the last picture to the next. Taken after the document's lock
    // when both are held.
    Guarded<std::optional<CarriedPair>> lock_carried() { return {carried_mutex_, carried_}; }

    // The data folder's presets file as last read; taken last of all locks.
    Guarded<core::PresetsCache> lock_presets() { return {presets_mutex_, presets_}; }
    // `App::presets`: a copy of the presets file's content, read again when it changed.
    core::PresetsContent presets() { return lock_presets()->current(); }

    // The system's clipboard, which the shell hands over once it has built its window; none until then.
    void set_clipboard(std::shared_ptr<ClipboardSource> clipboard) {
        std::lock_guard guard(clipboard_mutex_);
        clipboard_ = std::move(clipboard);
    }
    std::shared_ptr<ClipboardSource> clipboard() {
        std::lock_guard guard(clipboard_mutex_);
        return clipboard_;
    }

    // How runs in VICE reach the emulator; set before any command runs (tests move the monitor's port).
    const run::ViceRunSettings& vice_settings() const { return vice_settings_; }
    void set_vice_settings(run::ViceRunSettings settings) { vice_settings_ = settings; }
    // How the Ultimate's commands reach the device; set before any command runs (tests move the FTP port).
    const run::UltimateSettings& ultimate_settings() const { return ultimate_settings_; }
    void set_ultimate_settings(run::UltimateSettings settings) { ultimate_settings_ = settings; }

private:
    std::filesystem::path recovery_dir_;
    std::string instance_id_;
    std::shared_ptr<const core::ConversionPipeline> pipeline_;
    std::mutex document_mutex_;
    core::Document document_;
    RecoverySlots recovery_;
    std::mutex carried_mutex_;
    std::optional<CarriedPair> carried_;
    std::mutex presets_mutex_;
    core::PresetsCache presets_;
    std::mutex clipboard_mutex_;
    std::shared_ptr<ClipboardSource> clipboard_;
    run::ViceRunSettings vice_settings_;
    run::UltimateSettings ultimate_settings_;
};

// A pipeline whose conversion fails with a plain message, for builds without the converter.
std::shared_ptr<const core::ConversionPipeline> unavailable_pipeline();
// The conversion the program's documents use.
std::shared_ptr<const core::ConversionPipeline> default_pipeline();

}  // namespace kelvorin::api
