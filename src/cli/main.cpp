#include <array>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace {

using lumora::cli::Args;

struct CommandEntry {
    std::string_view name;
    int (*run)(Args);
};

constexpr auto kCommands = std::to_array<CommandEntry>({
    {"new", lumora::cli::runNew},
    {"dump", lumora::cli::runDump},
    {"edit", lumora::cli::runEdit},
    {"export-midi", lumora::cli::runExportMidi},
    {"export-musicxml", lumora::cli::runExportMusicXml},
    {"render-wav", lumora::cli::runRenderWav},
    {"render-png", lumora::cli::runRenderPng},
    {"export-pdf", lumora::cli::runExportPdf},
    {"export-pages", lumora::cli::runExportPages},
    {"play", lumora::cli::runPlay},
    {"tables", lumora::cli::runTables},
});

constexpr char kUsage[] = R"(Usage: lumora-cli COMMAND [ARGS]

Commands:
  new [--title T] [--time 4/4|3/4|2/4] [--key K] -o OUT.MUS
        write a new, empty song (key as shown after "1=": C, #F, bB ...)
  dump IN.MUS
        print the song as JSON on stdout
  edit IN.MUS -o OUT.MUS OP...
        apply the operations in order and save the result:
          --write LINE:COL:NOTE:ATTR   write a character (numbers decimal or 0x hex)
          --cursor LINE:COL            put the edit cursor on a cell
          --keys "K K ..."             press keys: Esc Q Space 0-9 D E F
          --tool NAME                  click a toolbar button: Kong Rubber Y0..Y7 Y# Yb
                                       YHuanYuan YFuDian YFuHeng YYueQi YSuDu YYinLiang
                                       Y8Du Y3LianYin YLianYin KongDian X1Dian..X3Dian
                                       S1Dian..S3Dian Time0..Time3
          --apply                      apply the tool at the cursor
          --kind LINE:KIND             give line 2..20 the kind 旋律, 打击乐器 or 歌词
          --lyrics LINE:COL:TEXT       type TEXT into the lyrics of COL's measure
          --chord COL:CODE:PATTERN     click a cell of the chord line and choose a chord
          --drum LINE:COL:PATTERN      click a cell of a drum line and choose a pattern
                                       (--lyrics, --chord and --drum click like --apply:
                                       on a melody line the current tool is applied)
          --name LINE:TEXT  --volume LINE:N  --instrument LINE:N  --channel LINE:N
          --title TEXT  --tempo N  --set-key K (chords move with the key)
          --auto-chords  --auto-bass  --auto-drums   the automatic accompaniment
  export-midi IN.MUS OUT.mid [--resume-column N]
        write the song as a Standard MIDI File (format 0, 96 ticks per quarter);
        with --resume-column, the notes before that column are left out
  export-musicxml IN.MUS OUT.musicxml
        write the song as a MusicXML 4.0 score for notation programs: one part
        per melody line, with the chords as chord symbols and the lyrics
  render-wav IN.MUS OUT.wav [--soundfont F] [--rate 44100]
        render the song through the embedded synthesiser into a WAV file
  render-png IN.MUS OUT.png [--hscroll N] [--vscroll N] [--size WxH]
        draw the score view as the window shows it into a PNG picture:
        --hscroll is the first column shown (0..10000), --vscroll puts line N + 2
        on the third row (0..16), --size the drawing surface in pixels (1280x720)
  export-pdf IN.MUS OUT.pdf [--page A4|Letter]
        print the whole song as jianpu sheets into a PDF file (A4 by default)
  export-pages IN.MUS OUTDIR [--dpi 150] [--page A4|Letter]
        the same sheets as PNG pictures, OUTDIR/page-001.png and on, one per page
  play IN.MUS [--out fluidsynth|alsa|null|record:FILE] [--resume-column N] [--seconds S]
        play the song in real time; record:FILE writes every message sent,
        one line each: microseconds and the message in hexadecimal
  tables
        print the program's tables (instruments, chord and drum patterns,
        chord voicings, chord and key codes) as JSON on stdout

Exit status: 0 success, 1 a file could not be read or written, 2 usage error.
)";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << kUsage;
        return lumora::cli::kExitUsage;
    }
    const std::string& name = all.front();
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << kUsage;
        return lumora::cli::kExitOk;
    }
    for (const CommandEntry& command : kCommands) {
        if (command.name == name) {
            try {
                return command.run(Args(all).subspan(1));
            } catch (const lumora::cli::UsageError& e) {
                std::cerr << "lumora-cli " << name << ": " << e.message << "\n\n" << kUsage;
                return lumora::cli::kExitUsage;
            } catch (const std::exception& e) {
                std::cerr << "lumora-cli " << name << ": " << e.what() << '\n';
                return lumora::cli::kExitFileError;
            }
        }
    }
    std::cerr << "lumora-cli: unknown command '" << name << "'\n\n" << kUsage;
    return lumora::cli::kExitUsage;
}
