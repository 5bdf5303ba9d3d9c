#include "gamemap/gamemap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "archive/zip_directory.h"
#include "gamemap/archive_members.h"
#include "gamemap/escape.h"
#include "gamemap/file_probe.h"
#include "gamemap/map_dot.h"
#include "gamemap/map_layout.h"
#include "gamemap/member_scans.h"
#include "gamemap/offsets.h"
#include "gamemap/options.h"
#include "gamemap/progress.h"
#include "gamemap/room_graph.h"
#include "gamemap/room_json.h"
#include "gamemap/room_model.h"
#include "gamemap/scan_extract.h"
#include "gamemap/scan_listing.h"
#include "gamemap/scan_note.h"
#include "gamemap/summary.h"
#include "gamemap/table_json.h"
#include "gamemap/table_text.h"
#include "gamemap/text_map.h"
#include "image/engines.h"
#include "image/file_kind.h"
#include "image/input_file.h"
#include "image/read_handle.h"
#include "image/table_map.h"
#include "writer/output_sink.h"

namespace {

constexpr int kBadRun = 2;

// One run over the images named, in order. Nothing is kept of an image
// once it is printed but its class, for the closing count.
class MapRun {
public:
    MapRun(const MapOptions& options, OutputSink& out, OutputSink& err, const std::string& invocation);
    // The scan of one member on a thread of its own: everything it prints
    // to out and err, held there for its turn.
    MapRun(const MapRun& run, OutputSink& out, OutputSink& err, HeldScan& held);

    // The exit status: 2 when an image could not be read or an output
    // could not be written, else 1 when an image is damaged or cannot be
    // converted, else 0.
    int run();

private:
    bool output_is_an_image();
    MapLayout layout(const RoomModel& rooms) const;
    void map_image(const std::string& name);
    void map_input(const std::string& name, const InputFile& input);
    void map_archive(const std::string& name, const InputFile& input, ArchiveKind kind);
    static bool holds_no_entry(const InputFile& input, ArchiveKind kind, const std::string& name);
    std::int64_t walk_archive(const std::string& name, const InputFile& input, ArchiveKind kind, std::int64_t from,
                              bool one_member, std::int64_t& skipped);
    std::int64_t scan_members_side_by_side(const std::string& name, const InputFile& input, std::int64_t& skipped);
    bool print_held(const std::string& name, const InputFile& input, HeldScan& held, std::int64_t start,
                    std::int64_t& skipped, std::int64_t& next);
    void map_member(const std::string& name, ArchiveWalk& walk, const ArchiveEntry& entry);
    void scan_member(const std::string& name, MemberBytes& bytes, const ArchiveEntry& entry);
    bool writes_into(const InputFile& input, const std::string& name);
    void scan_image(const std::string& name, const InputFile& input);
    void hold_images(const std::string& name, const InputFile& input);
    bool extract_held(const HeldImages& images);
    void end_scan(const std::string& name, const ScanTotals& totals);
    void write_map(const std::string& name, const InputFile& input, ReadHandle& handle, const TableMap& map,
                   OutputSink& out);
    void map_text(const std::string& name, ReadHandle& handle, std::int64_t size);
    void cannot_map(const std::string& name, const std::string& message);
    std::string file_heading(const std::string& name) const;
    std::string summary_row(const ImageSummary& summary);
    void fit_members(const std::string& name, const InputFile& input);
    OutputSink* output();
    std::string refusal_of(FileKind kind) const;
    void next_in_array(OutputSink& out);
    void note(const std::string& message);
    void end(int status) { status_ = std::max(status_, status); }

    const MapOptions& options_;
    OutputSink& standard_output_;
    OutputSink& err_;
    const std::string invocation_;
    // Several files, or the members of an archive: each has its heading or
    // its place in an array.
    bool many_;
    EngineTable engines_;
    ProgressLine progress_;
    SummaryColumns columns_;
    SummaryCount count_;
    std::unique_ptr<OutputSink> file_;
    // One for the run, so that the names of its inputs' images stay apart.
    std::unique_ptr<ImageExtraction> extraction_;
    // The image being mapped, which the output is held against when it is
    // opened.
    os::FileIdentity mapping_;
    bool output_lost_ = false;  // it could not be created, or a write failed
    // A member's scan, whose output is held: out and err are its own, and
    // the images it finds for --extract are held here.
    HeldScan* held_ = nullptr;
    bool array_open_ = false;
    bool mapped_any_ = false;
    int status_ = 0;
};

// The room forms hold their rooms and items, and no more than kHeldBound.
std::string too_many_to_draw(const std::string& name)
{
    return name + ": too many rooms and items to draw: they take more than " +
           std::to_string(kHeldBound >> 20) + " MiB";
}

EngineTable engine_table()
{
    EngineTable engines;
    setupengines(engines);
    return engines;
}

const char kOutputHoldsImage[] = "standard output holds a game image; not writing over it";

// Whether out writes to a regular file that holds a game image (standard
// output sent to one with >>).
bool writes_into_an_image(const OutputSink& out, const EngineTable& engines)
{
    return probe_file(out.file()).regular &&
           output_kind(readable_name(out.file()), engines) == FileKind::game_image;
}

// The progress line goes only to a terminal, and not to the one the maps go to.
bool progress_shown(const MapOptions& options, const OutputSink& out, const OutputSink& err)
{
    return options.images.size() > 1 && is_terminal(err.file()) && (!options.output.empty() || !is_terminal(out.file()));
}

MapRun::MapRun(const MapOptions& options, OutputSink& out, OutputSink& err, const std::string& invocation)
    : options_(options), standard_output_(out), err_(err), invocation_(invocation),
      many_(options.images.size() > 1), engines_(engine_table()),
      progress_(err, invocation, options.images.size(), progress_shown(options, out, err)), columns_(engines_)
{
}

MapRun::MapRun(const MapRun& run, OutputSink& out, OutputSink& err, HeldScan& held)
    : options_(run.options_), standard_output_(out), err_(err), invocation_(run.invocation_), many_(run.many_),
      engines_(run.engines_), progress_(err, invocation_, 0, false), columns_(engines_), mapping_(run.mapping_),
      held_(&held)
{
}

int MapRun::run()
{
    if (output_is_an_image()) return kBadRun;
    // A disk full ends an extraction: no later image would be written.
    for (std::size_t k = 0; k < options_.images.size() && !output_lost_ && !(extraction_ && extraction_->ended());
         ++k) {
        map_image(options_.images[k]);
        progress_.done(k + 1);
        if (standard_output_.failed() || (file_ && file_->failed())) output_lost_ = true;
    }
    // An array that no file gave an entry to (archives of no members, or of
    // folders alone) is still an array: the JSON forms print one.
    const bool empty_array = many_ && options_.json() && !array_open_;
    const bool closing = array_open_ || empty_array || (options_.summary && !options_.json());
    if (OutputSink* out = closing && !output_lost_ ? output() : nullptr) {
        if (array_open_) out->write(options_.summary ? "\n]\n" : "]\n");
        if (empty_array) out->write("[]\n");
        if (options_.summary && !options_.json()) out->write(count_.line());
    }
    progress_.erase();
    if (file_ && !file_->close()) {
        note("cannot write " + options_.output + (file_->error() ? std::string(": ") + std::strerror(file_->error()) : ""));
        end(kBadRun);
    }
    return status_;
}

// The map's places of the rooms, none for the other forms: the rooms held
// and what laying them out takes within the bound together.
MapLayout MapRun::layout(const RoomModel& rooms) const
{
    const bool map = options_.form == MapForm::map_dot || options_.form == MapForm::map_json;
    return map ? lay_out_map(rooms, kHeldBound - rooms.held) : MapLayout{};
}

// Never write into an image that is to be mapped, under any name, whether
// as the output file or as standard output (sent there with >>, say), and
// never empty or add to a file that holds a game image. The aligned summary
// learns its column widths on the same pass.
bool MapRun::output_is_an_image()
{
    const bool aligned = options_.summary && !options_.json();
    // A terminal, a pipe or a device holds nothing a write could lose.
    const FileProbe standard = probe_file(standard_output_.file());
    if (options_.output.empty() && !aligned && !standard.regular) return false;
    const FileProbe output = probe_file(options_.output);
    for (const std::string& name : options_.images) {
        const FileProbe image = probe_file(name);
        if (!options_.output.empty() && output.same_file(image)) {
            note(options_.output + " is the image itself; not writing over it");
            return true;
        }
        if (standard.regular && standard.same_file(image)) {
            note("standard output is the image " + name + "; not writing over it");
            return true;
        }
        if (aligned)
            columns_.fit(image_name(name, options_.at),
                         image.regular ? std::max<std::int64_t>(image.size - options_.at, 0) : 0);
    }
    if (!options_.output.empty()) {
        const std::string refusal = refusal_of(output_kind(options_.output, engines_));
        if (!refusal.empty()) {
            note(refusal);
            return true;
        }
    }
    if (options_.output.empty() && writes_into_an_image(standard_output_, engines_)) {
        note(kOutputHoldsImage);
        return true;
    }
    return false;
}

// The image is opened once, without waiting (a FIFO), and from then on
// read and asked about through that one descriptor, never its name. A pipe
// or a terminal is read whole into a temporary file first; only a file
// with a size (a regular file, or a stream so held) is mapped.
void MapRun::map_image(const std::string& name)
{
    InputFile input;
    if (!input.open(name)) {
        if (!input.opened()) return cannot_map(name, "cannot open " + name + ": " + error_text(input.error()));
        return cannot_map(name, "cannot read " + name + (input.holding_failed() ? " into a temporary file: " : ": ") +
                                    error_text(input.error()));
    }
    if (!input.regular()) return cannot_map(name, name + ": not a regular file");
    if (writes_into(input, name)) return;
    mapping_ = input.identity();
    if (options_.at == 0)
        if (const ArchiveKind kind = input_archive_kind(input); kind != ArchiveKind::none)
            return map_archive(name, input, kind);
    map_input(name, input);
}

// A file or a member, open and regular.
void MapRun::map_input(const std::string& name, const InputFile& input)
{
    ReadHandle handle;
    handle.open(input);
    if (options_.scans()) return scan_image(name, input);
    if (options_.at > input.size())
        return cannot_map(name, name + ": " + std::to_string(options_.at) + " lies beyond its end (" +
                                    byte_count(input.size()) + ")");
    handle.set_origin(options_.at);
    // A text first: its room texts may hold a marker where an engine looks.
    // With an offset, the bytes from there on are an image or nothing.
    if (options_.at == 0 && file_kind(handle, engines_) == FileKind::database_text)
        return map_text(name, handle, handle.size());
    if (handle.read_failed()) return cannot_map(name, "cannot read " + name);
    const TableMap map = map_tables(handle, engines_);
    if (handle.read_failed()) return cannot_map(name, "cannot read " + name);
    // The output is created only once an image could be read.
    OutputSink* out = output();
    if (!out) return;
    write_map(name, input, handle, map, *out);
    // The rooms are read again while they are written; the image has its
    // place in the output already.
    if (handle.read_failed()) {
        note("cannot read " + name);
        return end(kBadRun);
    }
    end(map.whole() ? 0 : 1);
}

// Each member of an archive as a file of a collection, in the order they
// lie; folders, links and devices counted, every refusal and fault named
// and the rest read on. The scan of a zip takes several members side by
// side where its central directory tells where they start.
void MapRun::map_archive(const std::string& name, const InputFile& input, ArchiveKind kind)
{
    // Before anything is written: the members have headings, or places in
    // an array, as several files have.
    if (!mapped_any_ && !array_open_) many_ = true;
    std::int64_t skipped = 0;
    std::int64_t from = 0;
    if (holds_no_entry(input, kind, name)) {
        // Said, as a file without a game is: nothing else would stand for it.
        note(name + ": an archive of no members");
        return end(1);
    }
    if (kind == ArchiveKind::zip && options_.summary && !options_.json()) fit_members(name, input);
    if (kind == ArchiveKind::zip && options_.scans()) from = scan_members_side_by_side(name, input, skipped);
    if (from >= 0) walk_archive(name, input, kind, from, false, skipped);
    if (skipped > 0)
        note(name + ": " + std::to_string(skipped) + (skipped == 1 ? " folder, link or device" : " folders, links or devices") +
             " skipped");
}

// Whether the archive ends before its first entry (a zip of no members, a
// tar of its end blocks alone): its first header is all that is read.
bool MapRun::holds_no_entry(const InputFile& input, ArchiveKind kind, const std::string& name)
{
    InputStream stream(input, 0);
    ArchiveWalk walk(stream, kind, name, true);
    ArchiveEntry entry;
    return !walk.next(entry) && !stream.failed();
}

// The members from the header at from on (the archive's start, or a
// member's), or the one member there: where the walk of one member stopped
// (the next member's start), -1 once the archive has ended or the run
// stops.
std::int64_t MapRun::walk_archive(const std::string& name, const InputFile& input, ArchiveKind kind,
                                  std::int64_t from, bool one_member, std::int64_t& skipped)
{
    InputStream stream(input, from);
    ArchiveWalk walk(stream, kind, name, one_member);
    ArchiveEntry entry;
    for (std::int64_t index = 0; !output_lost_ && !(extraction_ && extraction_->ended()) && walk.next(entry); ++index) {
        const std::string member = member_name(name, entry.path);
        switch (entry.type) {
        case ArchiveEntry::Type::skipped: ++skipped; break;
        case ArchiveEntry::Type::unread: cannot_map(member, message_name(member) + ": " + unread_words(entry)); break;
        case ArchiveEntry::Type::fault: {
            const std::string faulty = entry.path.empty() ? name : member;
            cannot_map(faulty, message_name(faulty) + ": " + fault_words(entry));
            break;
        }
        case ArchiveEntry::Type::member:
            if (options_.scans()) {
                MemberBytes bytes(walk, stream, input, kind, name, index, from, one_member);
                scan_member(member, bytes, entry);
            } else {
                map_member(member, walk, entry);
            }
            break;
        }
        if (standard_output_.failed() || (file_ && file_->failed())) output_lost_ = true;
    }
    if (stream.failed()) {
        note("cannot read " + name + ": " + error_text(stream.error()));
        end(kBadRun);
        return -1;
    }
    return output_lost_ ? -1 : walk.passed_to();
}

// The zip's members, from where its central directory says they start,
// each walked on its own on one of a few threads, and what each printed
// printed in its turn: the output of one after another, byte for byte. Where
// a member does not end where the next starts (bytes between them, a
// directory that does not tell the members as they lie), the rest is read
// on from there one after another. Where the rest begins, -1 where nothing
// is left.
std::int64_t MapRun::scan_members_side_by_side(const std::string& name, const InputFile& input,
                                               std::int64_t& skipped)
{
    const int at_once = members_at_once();
    if (at_once < 2) return 0;
    const std::vector<std::int64_t> starts = zip_member_starts(
        [&](unsigned char* buffer, std::size_t size, std::int64_t offset) { return input.read_at(buffer, size, offset); },
        input.size());
    if (starts.size() < 2 || starts.front() != 0) return 0;
    std::int64_t at = 0;
    scan_side_by_side(
        starts.size(), at_once,
        [&](std::size_t k, HeldScan& held) {
            HeldStreams streams(held);
            MapRun member(*this, streams.out(), streams.err(), held);
            held.next = member.walk_archive(name, input, ArchiveKind::zip, starts[k], true, held.skipped);
            streams.out().flush();
            streams.err().flush();
            held.status = member.status_;
            held.array_open = member.array_open_;
            held.mapped_any = member.mapped_any_;
        },
        [&](std::size_t k, HeldScan& held) {
            if (starts[k] != at) return false;
            std::int64_t next = -1;
            const bool going = print_held(name, input, held, starts[k], skipped, next);
            at = next;
            return going && at >= 0;
        });
    return at;
}

// A member's scan, held, printed in its turn as it would have printed then:
// the first heading or array separator as the output before it has it.
// False when the run, or the archive, ends with it.
bool MapRun::print_held(const std::string& name, const InputFile& input, HeldScan& held, std::int64_t start,
                        std::int64_t& skipped, std::int64_t& next)
{
    if (held.over) {
        next = walk_archive(name, input, ArchiveKind::zip, start, true, skipped);
        return next >= 0;
    }
    bool first = true;
    for (HeldScan::Piece& piece : held.pieces) {
        if (piece.images >= 0) {
            if (!extract_held(held.images[static_cast<std::size_t>(piece.images)])) return false;
            continue;
        }
        if (piece.message) {
            progress_.erase();
            err_.write(piece.text);
            err_.flush();
            continue;
        }
        OutputSink* out = output();
        if (!out) return false;
        if (first) {
            first = false;
            if (array_open_ && piece.text.compare(0, 2, "[\n") == 0) piece.text[0] = ',';
            if (mapped_any_ && piece.text.compare(0, 4, "==> ") == 0) piece.text.insert(0, "\n");
        }
        out->write(piece.text);
        if (standard_output_.failed() || (file_ && file_->failed())) {
            output_lost_ = true;
            end(kBadRun);
            return false;
        }
    }
    array_open_ = array_open_ || held.array_open;
    mapped_any_ = mapped_any_ || held.mapped_any;
    end(held.status);
    skipped += held.skipped;
    next = held.next;
    return next >= 0;
}

// A member's images for --extract, found on another thread, written in its
// turn by the run's one extraction, as its scan would have written them;
// false when the extraction has ended with them (a disk full), or the
// output.
bool MapRun::extract_held(const HeldImages& images)
{
    OutputSink* out = output();
    if (!out) return false;
    HeldBytes bytes(images);
    InputFile input;
    input.stream(bytes, images.size);
    if (!extraction_)
        extraction_ = std::make_unique<ImageExtraction>(*out, engines_, options_.extract,
                                                        [this](const std::string& message) { note(message); });
    extraction_->begin(images.name, input);
    ScanTotals totals = images.totals;
    for (const Candidate& game : images.games) {
        extraction_->candidate(game);
        if (extraction_->stopped()) {
            totals.stopped = true;
            break;
        }
    }
    end(extraction_->status());
    end_scan(images.name, totals);
    if (standard_output_.failed() || (file_ && file_->failed())) output_lost_ = true;
    return !totals.stopped && !output_lost_;
}

// A member inflated into a file of no name, then mapped as a file; what
// was read of one whose data did not end whole, then its fault.
void MapRun::map_member(const std::string& name, ArchiveWalk& walk, const ArchiveEntry& entry)
{
    InputFile held;
    const std::string refused = hold_member(walk, entry, held);
    if (!refused.empty()) return cannot_map(name, message_name(name) + ": " + refused);
    map_input(name, held);
    const DataEnd data_end = walk.data_end();
    if (data_end != DataEnd::whole) {
        note(message_name(name) + ": " + data_end_words(data_end));
        end(kBadRun);
    }
}

// A member scanned as it is inflated, through the scan's own blocks; its
// size from its header, else read first. What was read of one whose data
// did not end whole is listed, then its fault.
void MapRun::scan_member(const std::string& name, MemberBytes& bytes, const ArchiveEntry& entry)
{
    InputFile input;
    input.stream(bytes, entry.size >= 0 ? entry.size : bytes.count());
    scan_image(name, input);
    if (bytes.ended() && bytes.data_end() != DataEnd::whole) {
        note(message_name(name) + ": " + data_end_words(bytes.data_end()));
        end(kBadRun);
    }
}

// Whether the output goes into the image, as the descriptors show it: the
// names were checked before the run, but a name can have come to stand for
// another file since.
bool MapRun::writes_into(const InputFile& input, const std::string& name)
{
    const FileProbe image{0, true, input.size(), input.identity()};
    const FileProbe standard = probe_file(standard_output_.file());
    if (standard.regular && standard.same_file(image)) {
        note("standard output is the image " + name + "; not writing over it");
        end(kBadRun);
        return true;
    }
    const FileProbe output = file_ ? probe_file(file_->file()) : probe_file(options_.output);
    if (!options_.output.empty() && output.same_file(image)) {
        note(options_.output + " is the image itself; not writing over it");
        end(kBadRun);
        return true;
    }
    return false;
}

// The aligned summary's columns fit the names typed and their files' sizes
// before the run; a row wider (a member of an archive, inflated) widens
// them for itself and the rows after it.
std::string MapRun::summary_row(const ImageSummary& summary)
{
    columns_.fit(image_name(summary.file, summary.offset), summary.kind == ImageClass::unreadable ? 0 : summary.size);
    return summary_line(summary, columns_);
}

// A zip's members, as its central directory names them, fitted before its
// first row, so that the archive's rows stand aligned.
void MapRun::fit_members(const std::string& name, const InputFile& input)
{
    const auto read_at = [&](unsigned char* buffer, std::size_t size, std::int64_t offset) {
        return input.read_at(buffer, size, offset);
    };
    for (const ZipDirectoryEntry& entry : zip_directory(read_at, input.size()))
        if (entry.name.empty() || (entry.name.back() != '/' && entry.name.back() != '\\'))
            columns_.fit(member_name(name, entry.name), entry.size);
}

// The line that names each file of several in the text forms, as head(1)
// and tail(1) write it, after a blank line from the file before.
std::string MapRun::file_heading(const std::string& name) const
{
    return std::string(mapped_any_ ? "\n" : "") + "==> " + line_text(name) + " <==\n";
}

void MapRun::write_map(const std::string& name, const InputFile& input, ReadHandle& handle, const TableMap& map,
                       OutputSink& out)
{
    if (options_.summary) {
        const ImageSummary summary = summarize(map, engines_, name);
        count_.add(summary.kind);
        if (options_.json()) {
            next_in_array(out);
            out.write("  " + summary_json(summary));
        } else {
            out.write(summary_row(summary));
        }
        return;
    }
    // A file that is no game image may hold some inside.
    ImagesInside inside;
    if ((options_.form == MapForm::table_text || options_.form == MapForm::table_json) && map.engine() < 0 &&
        map.image_offset == 0)
        inside = images_inside(name, input, engines_, invocation_);
    switch (options_.form) {
    case MapForm::table_text:
        if (many_) out.write(file_heading(name));
        write_table_text(out, map, engines_, name, &inside);
        break;
    case MapForm::table_json:
        if (many_) next_in_array(out);
        write_table_json(out, map, engines_, name, &inside);
        break;
    case MapForm::room_graph:
    case MapForm::room_json:
    case MapForm::map_dot:
    case MapForm::map_json: {
        const RoomModel rooms = read_rooms(handle, map);
        if (rooms.over_bound) return cannot_map(name, too_many_to_draw(name));
        const MapLayout layout = this->layout(rooms);
        if (layout.over_bound) return cannot_map(name, too_many_to_draw(name));
        if (!rooms.nothing_to_draw.empty()) note(name + ": nothing to draw: " + rooms.nothing_to_draw);
        if (options_.form == MapForm::room_graph) {
            write_room_graph(out, rooms, map, engines_, name);
        } else if (options_.form == MapForm::map_dot) {
            write_map_dot(out, rooms, layout, image_title(map, engines_, name));
        } else {
            if (many_) next_in_array(out);
            write_room_json(out, handle, rooms, map, engines_, name,
                            options_.form == MapForm::map_json ? &layout : nullptr);
        }
        break;
    }
    }
    mapped_any_ = true;
}

// A database text: every form as for an image, from one pass over it.
void MapRun::map_text(const std::string& name, ReadHandle& handle, std::int64_t size)
{
    const bool rooms_form = !options_.summary && options_.rooms();
    RoomModel rooms;
    const DatabaseText text = read_text(handle, rooms_form ? &rooms : nullptr);
    if (handle.read_failed()) return cannot_map(name, "cannot read " + name);
    if (rooms.over_bound) return cannot_map(name, too_many_to_draw(name));
    // Laid out before the output is made: a map past the bound writes nothing.
    const MapLayout layout = rooms_form ? this->layout(rooms) : MapLayout{};
    if (layout.over_bound) return cannot_map(name, too_many_to_draw(name));
    OutputSink* out = output();
    if (!out) return;
    if (options_.summary) {
        const ImageSummary summary = summarize_text(text, name, size);
        count_.add(summary.kind, true);
        if (options_.json()) {
            next_in_array(*out);
            out->write("  " + summary_json(summary));
        } else {
            out->write(summary_row(summary));
        }
        return end(text.whole() ? 0 : 1);
    }
    switch (options_.form) {
    case MapForm::table_text:
        if (many_) out->write(file_heading(name));
        write_text_map(*out, text, name, size);
        break;
    case MapForm::table_json:
        if (many_) next_in_array(*out);
        write_text_map_json(*out, text, name, size);
        break;
    case MapForm::room_graph:
    case MapForm::room_json:
    case MapForm::map_dot:
    case MapForm::map_json: {
        if (!text.read_whole()) note(fault_line(text, name));
        if (!text.damage.message.empty()) note(damage_line(text, name));
        if (!rooms.nothing_to_draw.empty()) note(name + ": nothing to draw: " + rooms.nothing_to_draw);
        if (options_.form == MapForm::room_graph) {
            write_text_room_graph(*out, rooms, name);
        } else if (options_.form == MapForm::map_dot) {
            write_map_dot(*out, rooms, layout, text_title(name));
        } else {
            if (many_) next_in_array(*out);
            write_text_room_json(*out, handle, text, rooms, name,
                                 options_.form == MapForm::map_json ? &layout : nullptr);
        }
        break;
    }
    }
    mapped_any_ = true;
    if (handle.read_failed()) {
        note("cannot read " + name);
        return end(kBadRun);
    }
    end(text.whole() ? 0 : 1);
}

// The game images inside the file: listed, or extracted.
void MapRun::scan_image(const std::string& name, const InputFile& input)
{
    OutputSink* out = output();
    if (!out) return;
    ScanTotals totals;
    if (!options_.extract.empty() && held_) return hold_images(name, input);
    if (!options_.extract.empty()) {
        if (!extraction_)
            extraction_ = std::make_unique<ImageExtraction>(*out, engines_, options_.extract,
                                                            [this](const std::string& message) { note(message); });
        extraction_->begin(name, input);
        totals = scan_for_images(input, engines_, *extraction_);
        end(extraction_->status());
    } else {
        if (options_.json())
            next_in_array(*out);
        else if (many_)
            out->write(file_heading(name));
        ScanListing listing(*out, engines_, options_.json(), options_.all);
        listing.open(name, input.size());
        totals = scan_for_images(input, engines_, listing);
        listing.close(totals, totals.failed() ? "cannot read " + name : "");
        mapped_any_ = true;
    }
    end_scan(name, totals);
}

void MapRun::end_scan(const std::string& name, const ScanTotals& totals)
{
    if (totals.failed()) {
        note("cannot read " + name + ": " + error_text(totals.error));
        return end(kBadRun);
    }
    // An extraction that ended early has said why; a listing whose output
    // failed is reported once the run ends.
    if (totals.stopped) return end(kBadRun);
    end(totals.games > 0 ? 0 : 1);
}

// A member's images for --extract, found on a thread of its own: held with
// their bytes, in order among its output and messages, for its turn.
void MapRun::hold_images(const std::string& name, const InputFile& input)
{
    standard_output_.flush();
    err_.flush();
    held_->images.emplace_back();
    HeldImages& images = held_->images.back();
    images.name = name;
    images.size = input.size();
    ImageHolder holder(input, *held_, images);
    images.totals = scan_for_images(input, engines_, holder);
    held_->pieces.push_back({false, "", static_cast<int>(held_->images.size() - 1)});
}

// An image that cannot be read: its message, and in a summary or an array
// its place.
void MapRun::cannot_map(const std::string& name, const std::string& named)
{
    const std::string message = message_name(named);
    note(message);
    end(kBadRun);
    const bool has_place =
        options_.summary || (options_.json() && (many_ || options_.scan));
    OutputSink* out = has_place ? output() : nullptr;
    if (!out) return;
    if (options_.summary) {
        count_.add(ImageClass::unreadable);
        const ImageSummary summary = unreadable(name, message);
        if (options_.json()) {
            next_in_array(*out);
            out->write("  " + summary_json(summary));
        } else {
            out->write(summary_row(summary));
        }
    } else {
        next_in_array(*out);
        out->write("{\n  " + json_file(name, ",\n  ") + ",\n  " +
                   json_member("error", json_string(message)) + "\n}\n");
    }
}

// The output file is created at its first use, so that a run that maps
// nothing leaves no empty file behind; nullptr when it cannot be.
OutputSink* MapRun::output()
{
    if (options_.output.empty() || held_) return &standard_output_;
    if (!file_ && !output_lost_) {
        // Opened once, and what it holds asked through that descriptor, the
        // one then emptied and written: never a file that its name has come
        // to stand for meanwhile.
        const os::File file = open_output(options_.output);
        std::string refusal;
        if (file == os::kNoFile) {
            refusal = "cannot open " + options_.output + ": " + error_text(errno);
        } else {
            const FileProbe opened = probe_file(file);
            if (opened.error == 0 && os::same_file(opened.identity, mapping_))
                refusal = options_.output + " is the image itself; not writing over it";
            else
                refusal = refusal_of(output_kind(file, engines_));
            // A file of no bytes (one made now) has nothing to empty.
            if (refusal.empty() && opened.regular && opened.size > 0 && !empty_output(file))
                refusal = "cannot open " + options_.output + ": " + error_text(errno);
            if (refusal.empty())
                file_ = std::make_unique<OutputSink>(file, true);
            else
                close_output(file);
        }
        if (!refusal.empty()) {
            note(refusal);
            end(kBadRun);
            output_lost_ = true;
        }
    }
    return file_.get();
}

// Why the output file is not written over, or nothing: a game image, or a
// database text (a map sent onto the text being edited would lose the
// edit).
std::string MapRun::refusal_of(FileKind kind) const
{
    switch (kind) {
    case FileKind::game_image: return options_.output + " holds a game image; not writing over it";
    case FileKind::database_text: return options_.output + " holds a database text; not writing over it";
    case FileKind::neither: break;
    }
    return "";
}

void MapRun::next_in_array(OutputSink& out)
{
    out.write(array_open_ ? ",\n" : "[\n");
    array_open_ = true;
}

// Every message is one line, whatever the names in it: they show escaped
// as in the summary's first column. The messages' own words are plain
// ASCII, which the escape leaves as it is.
void MapRun::note(const std::string& message)
{
    // Held, the output before the message goes first, so that the two keep
    // their order.
    if (held_) standard_output_.flush();
    progress_.erase();
    err_.write(invocation_ + ": " + line_text(message) + "\n");
    err_.flush();
}

}  // namespace

int run_gamemap(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error)
{
    const std::string invocation = argc > 0 && argv[0] ? argv[0] : "gamemap";
    MapOptions options;
    int status;
    if (auto ending = parse_map_options(argc, argv, options)) {
        if (!ending->out.empty() && writes_into_an_image(standard_output, engine_table())) {
            standard_error.write(invocation + ": " + kOutputHoldsImage + "\n");
            standard_error.flush();
            return kBadRun;
        }
        standard_output.write(ending->out);
        standard_error.write(ending->err);
        status = ending->status;
    } else {
        status = MapRun(options, standard_output, standard_error, invocation).run();
    }
    if (!standard_output.flush()) {
        const int error = standard_output.error();
        standard_error.write(invocation + ": cannot write standard output" +
                             (error ? std::string(": ") + std::strerror(error) : "") + "\n");
        status = kBadRun;
    }
    standard_error.flush();
    return status;
}
