// Replays a caller's byte stream into a headless xterm and prints its cells as JSON:
// {"cols":80,"rows":25,"cells":[[codepoint, pc_attribute], ...]}, row-major. The attribute is
// given as a PC text attribute so it can be compared with the door's own screen: foreground
// (bold = bright), background, blink in bit 7.
//
// usage: node render.js STREAM CP437_MAP [--avatar]
//   STREAM: the bytes the caller received (code page 437 text).
//   CP437_MAP: JSON array of the 256 Unicode code points of the code page; text bytes from 80h up
//              are turned into them before xterm sees them (the sequences are all below 80h).
//   --avatar: the stream is AVATAR; its commands are turned into the ANSI sequences of the same
//             meaning first (xterm has no AVATAR of its own).
// A PC ANSI terminal homes the cursor on ESC [2J; xterm does not, so a home follows each one.
'use strict';
const fs = require('fs');
const { Terminal } = require('@xterm/headless');

const ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7];
const PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7];

function avatarToAnsi(text) {
  let out = '';
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c === 0x19 && i + 2 < text.length) {
      out += text[i + 1].repeat(text.charCodeAt(i + 2));
      i += 2;
    } else if (c === 0x0c) {
      out += '\x1b[0;36m\x1b[2J';  // clears and sets the attribute to 3
    } else if (c === 0x16 && i + 1 < text.length) {
      const cmd = text.charCodeAt(++i);
      if (cmd === 0x01) {
        const a = text.charCodeAt(++i);
        out += '\x1b[0;' + (a & 8 ? '1;' : '') + (a & 0x80 ? '5;' : '') + '3' + PC_TO_ANSI[a & 7] + ';4' +
               PC_TO_ANSI[(a >> 4) & 7] + 'm';
      } else if (cmd === 0x02) out += '\x1b[5m';
      else if (cmd === 0x03) out += '\x1b[A';
      else if (cmd === 0x04) out += '\x1b[B';
      else if (cmd === 0x05) out += '\x1b[D';
      else if (cmd === 0x06) out += '\x1b[C';
      else if (cmd === 0x07) out += '\x1b[K';
      else if (cmd === 0x08) {
        out += '\x1b[' + text.charCodeAt(i + 1) + ';' + text.charCodeAt(i + 2) + 'H';
        i += 2;
      }
    } else {
      out += text[i];
    }
  }
  return out;
}

function pcAttribute(cell) {
  let fg = cell.isFgDefault() ? 7 : ANSI_TO_PC[cell.getFgColor() & 7] | (cell.getFgColor() & 8);
  let bg = cell.isBgDefault() ? 0 : ANSI_TO_PC[cell.getBgColor() & 7];
  if (cell.isInverse()) [fg, bg] = [bg, fg];
  if (cell.isBold()) fg |= 8;
  return fg | (bg << 4) | (cell.isBlink() ? 0x80 : 0);
}

const [file, mapFile, mode] = process.argv.slice(2);
const cp437 = JSON.parse(fs.readFileSync(mapFile, 'utf8'));
let text = fs.readFileSync(file, 'latin1');
if (mode === '--avatar') text = avatarToAnsi(text);
text = text.replace(/\x1b\[2J/g, '\x1b[2J\x1b[H');
text = text.replace(/[\x80-\xff]/g, (ch) => String.fromCodePoint(cp437[ch.charCodeAt(0)]));

const term = new Terminal({ cols: 80, rows: 25, allowProposedApi: true, scrollback: 0 });
term.write(text, () => {
  const buffer = term.buffer.active;
  const cells = [];
  for (let y = 0; y < term.rows; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    for (let x = 0; x < term.cols; ++x) {
      const cell = line.getCell(x);
      const chars = cell.getChars();
      cells.push([chars === '' ? 32 : chars.codePointAt(0), pcAttribute(cell)]);
    }
  }
  process.stdout.write(JSON.stringify({ cols: term.cols, rows: term.rows, cells }) + '\n');
});
