/*
 * Streams one zero-ended string from a read handle straight into the sink's buffer, so a text of
 * any length needs no storage of its own.
 */
#include "writer/text.h"

#include "image/read_handle.h"
#include "image/text_string.h"
#include "writer/output_sink.h"

bool copy_text(ReadHandle& handle, OutputSink& out)
{
    for (;;) {
        std::size_t available;
        const unsigned char* block = handle.peek(available);
        if (available == 0) return false;
        const std::size_t length = before_zero(block, available);
        // Translate straight into the output buffer, a run at a time.
        std::size_t done = 0;
        while (done < length) {
            std::size_t room;
            char* target = out.room(room);
            // A run stops at the end of the text or of the free room: 100 bytes with 30 free go
            // out as 30, then 70.
            std::size_t run = length - done < room ? length - done : room;
            const unsigned char* source = block + done;
            for (std::size_t k = 0; k < run; ++k)
                target[k] = source[k] == '"' ? '`' : static_cast<char>(source[k]);
            out.commit(run);
            done += run;
        }
        // A length below available means this block holds the zero byte, which is stepped over to
        // reach the next string; otherwise the text goes on in the next block.
        if (length < available) {
            handle.advance(length + 1);
            return true;
        }
        handle.advance(length);
    }
}
