#pragma once
// Logging facade: records carry a level and a target (the emitting module's path, e.g.
// "app_lib::screen_capture::recorder"). Sinks decide what is kept; with no sink installed
// records go nowhere (nothing is ever written to standard output).
#include <memory>
#include <string>
#include <string_view>

namespace vt::log {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4 };

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG"

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};

class Sink {
public:
    virtual ~Sink() = default;
    // Called from any thread; implementations serialise themselves.
    virtual void write(const Record& record) = 0;
};

// Installs the sink and the most verbose level that reaches it.
void set_sink(std::shared_ptr<Sink> sink, Level max_level);
void clear_sink();

// Whether a record of this level would reach a sink; cheap, for guarding costly messages.
bool enabled(Level level);

void write(Level level, std::string_view target, std::string_view message);
inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::Debug, target, message); }

}  // namespace vt::log
