/*
 * Puts together the texts gamebuild sends to standard error and returns them as strings; the
 * driver does the writing. Fault and warning lines come from what reading the text recorded, while
 * the notes look into the files themselves through kind_of to see whether one stands in the
 * other's place. An empty string means there is nothing to say, so the driver writes a result
 * without testing it. File names in a suggested command go through shell_word, so that the command
 * can be pasted into a shell.
 */
#include "gamebuild/diagnostics.h"

#include "gamebuild/command_line.h"
#include "image/engines.h"
#include "image/file_kind.h"
#include "image/game_image.h"
#include "image/input_file.h"
#include "image/read_handle.h"

namespace {

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// What the file open on input is, by the rule every program asks: a
// database text, or a game image and then its engine as "engine 0
// (Velmoran)" in engine_name; neither for none, or a file not open.
FileKind kind_of(const InputFile* input, int& engine, std::string& engine_name)
{
    // Both results are reset before any return, since base_notes passes the same engine variable
    // for two files in turn.
    engine = -1;
    engine_name.clear();
    if (!input || !input->regular()) return FileKind::neither;
    EngineTable engines;
    setupengines(engines);
    ReadHandle handle;
    handle.open(*input);
    const FileKind kind = file_kind(handle, engines);
    if (kind != FileKind::game_image) return kind;
    // The engine is looked for from the first byte, wherever file_kind left the handle.
    handle.seek(0);
    GameImage image;
    engine = find_version(handle, engines, image);
    if (engine >= 0) engine_name = "engine " + number(engine) + " (" + engines.engines[engine].name + ")";
    // A game image whose engine is not found counts as neither, so a caller that gets game_image
    // also has a valid engine and a name to print.
    return engine >= 0 ? kind : FileKind::neither;
}

// A word of a command as a POSIX shell takes it back: quoted where it holds
// more than letters, digits and the signs of names.
std::string shell_word(const std::string& word)
{
    // An empty word is not plain: it must come out as '' or the shell would drop the argument.
    bool plain = !word.empty();
    for (char c : word)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string("_./-+=:,@%").find(c) != std::string::npos);
    if (plain) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the quotes, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The build of text on the base (or the engine) of options, with its flags.
std::string build_command(const std::string& invocation, const BuildOptions& options, const std::string& text,
                          const std::string& base)
{
    std::string command = shell_word(invocation);
    if (options.verbose) command += " -v";
    if (options.force) command += " -f";
    command += " " + shell_word(text);
    // An engine of 0 or more decides the form, and base is then ignored.
    command += options.engine >= 0 ? " --engine " + number(options.engine) : " -b " + shell_word(base);
    return command + " -o " + shell_word(options.output);
}

// The name of the text that gameconv would write beside the image named:
// its extension, if any, made .txt.
std::string text_beside(const std::string& image)
{
    const std::size_t slash = image.find_last_of("/\\");
    const std::size_t dot = image.rfind('.');
    // The dot must lie in the last part of the path and not begin it: games/a.dat gives
    // games/a.txt, but v1.2/game gives v1.2/game.txt and games/.dat gives games/.dat.txt.
    const bool has_extension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return (has_extension ? image.substr(0, dot) : image) + ".txt";
}

}  // namespace

std::string fault_lines(const std::string& text_name, const TextFault& fault)
{
    std::string lines = text_name + ":" + number(fault.line) + ": " + fault.message + "\n";
    for (const TextNote& note : fault.notes)
        lines += text_name + ":" + number(note.line) + ": note: " + note.message + "\n";
    return lines;
}

std::string warning_lines(const std::string& text_name, const DatabaseText& text, std::int64_t line)
{
    std::string lines;
    for (const TextWarning& warning : text.warnings)
        if (line == 0 || warning.line <= line)
            lines += text_name + ":" + number(warning.line) + ": warning: " + warning.message + "\n";
    // The count can exceed the warnings held: 25 counted with 20 held gives "and 5 more". Those
    // left out have no line here to compare with a limit, so they are mentioned only when line is
    // 0.
    const std::int64_t more = text.warning_count - static_cast<std::int64_t>(text.warnings.size());
    if (more > 0 && line == 0)
        lines += text_name + ": warning: and " + number(more) + " more exits and item locations beyond the last " +
                 "room, not listed\n";
    return lines;
}

std::string warning_count_line(const std::string& invocation, const std::string& output, std::int64_t count)
{
    if (count == 0) return "";
    return invocation + ": " + output + ": built with " + number(count) + (count == 1 ? " warning" : " warnings") +
           ", a game that no engine would run\n";
}

std::string base_notes(const std::string& invocation, const BuildOptions& options, const InputFile* text,
                       const InputFile* base)
{
    int engine = -1;
    std::string base_engine, text_engine;
    if (options.base.empty() || kind_of(base, engine, base_engine) != FileKind::database_text) return "";
    // The second kind_of has replaced engine, so the test is on the text's engine. The swapped
    // command is offered only for an engine other than kRefusedEngine; otherwise the plainer note
    // below is given.
    if (kind_of(text, engine, text_engine) == FileKind::game_image && engine != kRefusedEngine)
        return invocation + ": note: " + options.base + " is a database text and " + options.text +
               " a game image of " + text_engine + ": the two are swapped; the text comes first, the image after " +
               "-b: " + build_command(invocation, options, options.base, options.text) + "\n";
    return invocation + ": note: " + options.base + " is a database text, not a game image: the base is the " +
           "image the text was converted from (or --engine N for a bare image)\n";
}

std::string text_notes(const std::string& invocation, const BuildOptions& options, const InputFile& text)
{
    int engine = -1;
    std::string text_engine;
    if (kind_of(&text, engine, text_engine) != FileKind::game_image) return "";
    std::string note = invocation + ": note: " + options.text + " is a game image of " + text_engine +
                       ", not a database text";
    // For this engine the note ends without suggesting a conversion.
    if (engine == kRefusedEngine) return note + "\n";
    const std::string beside = text_beside(options.text);
    return note + ": convert it first, gameconv " + shell_word(options.text) + " " + shell_word(beside) +
           ", and build from its text: " + build_command(invocation, options, beside, options.base) + "\n";
}
