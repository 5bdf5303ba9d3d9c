// Raw deflate inflated a piece at a time, for the module's archive reader
// (module_inflate.js): the calls of its inflater, on a streaming inflater
// whose push(chunk) hands the output of what it could inflate to its
// ondata at once (fflate's Inflate).
//
// The streaming inflater keeps what it cannot yet inflate and never says
// how much it took, so each piece of input is taken whole while the stream
// goes on; once it ends, the bytes it holds past the stream's last bit are
// the ones left untaken, all of them in the last piece pushed (what it
// held before that piece could not be inflated alone, so the end lies
// past it). Its output is handed on as room is given, and input is taken
// only once what it made is all handed on: a piece of 16 KiB inflates to
// 16.5 MiB at most.

const kPiece = 16 * 1024;

export const State = { going: 0, ended: 1, damaged: 2 };

export class PieceInflater {
  constructor(Inflate) {
    this.Inflate = Inflate;
    this.restart();
  }

  restart() {
    this.out = [];       // output not yet handed on
    this.first = 0;      // of it, what out[0] has handed on
    this.state = State.going;
    this.stream = new this.Inflate((bytes) => {
      if (bytes.length > 0) this.out.push(bytes);
    });
  }

  // The stream's end: the final block read whole.
  ended() {
    const s = this.stream.s;
    return Boolean(s && s.f && !s.l);
  }

  // Pushes piece; where it holds data that cannot be inflated, the index
  // of the byte where that is found, else -1. A push that fails hands on
  // nothing of what it inflated, so the stream is set back as it was
  // before it and the piece pushed again in halves, down to that byte:
  // what came before it is handed on first, as far as an inflater of one
  // byte at a time gets. The stream's state is its few fields, its window
  // (written only past the end of what it holds) and the input it holds
  // (a copy).
  pushUpToDamage(piece) {
    const stream = this.stream;
    const before = { s: { ...stream.s }, o: stream.o, p: stream.p };
    try {
      stream.push(piece, false);
      return -1;
    } catch {
      stream.s = before.s;
      stream.o = before.o;
      stream.p = before.p;
      if (piece.length === 1) return 0;
      const half = piece.length >> 1;
      const first = this.pushUpToDamage(piece.subarray(0, half));
      if (first >= 0) return first;
      const second = this.pushUpToDamage(piece.subarray(half));
      return second >= 0 ? half + second : -1;
    }
  }

  // input: the bytes offered; output: the room. {used, made, state}.
  inflate(input, output) {
    let used = 0;
    if (this.out.length === 0 && this.state === State.going && input.length > 0) {
      const piece = input.subarray(0, kPiece);
      used = piece.length;
      const damage = this.pushUpToDamage(piece);
      if (damage >= 0) {
        // Taken up to the byte where the damage is found, as zlib takes
        // the input it has looked at.
        this.state = State.damaged;
        used = damage + 1;
      } else if (this.ended()) {
        this.state = State.ended;
        const held = this.stream.p.length - (this.stream.s.p & 7 ? 1 : 0);
        used -= Math.min(held, used);
      }
    }
    let made = 0;
    while (this.out.length > 0 && made < output.length) {
      const bytes = this.out[0];
      const count = Math.min(bytes.length - this.first, output.length - made);
      output.set(bytes.subarray(this.first, this.first + count), made);
      made += count;
      this.first += count;
      if (this.first === bytes.length) {
        this.out.shift();
        this.first = 0;
      }
    }
    const state = this.out.length > 0 ? State.going : this.state;
    return { used, made, state };
  }
}
