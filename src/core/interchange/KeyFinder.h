#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "interchange/HeardNote.h"

namespace lumora {

// The key the notes are in, by the Krumhansl–Kessler key profiles: the
// pitch classes of all notes, weighted by how long they sound, correlated
// with the profile of each of the 24 keys. A minor key is written in its
// relative major, so keys that share a signature count as one.
struct KeyGuess {
    int fifths = 0;      // the signature: fifths from C, -6 (bG) .. 5 (B)
    bool minor = false;  // the notes fit the relative minor better
};

class KeyFit {
  public:
    explicit KeyFit(std::span<const HeardNote> notes);

    // Whether there are enough notes to tell a key at all.
    bool enough() const { return enough_; }
    // How well the notes fit the signature of these fifths (-7..7): the
    // better of its major and its relative minor, a correlation in -1..1.
    double fitOf(int fifths) const;
    // How long notes sound that the signature of these fifths does not
    // have, in units.
    double outside(int fifths) const;
    KeyGuess best() const;

  private:
    std::array<double, 12> weights_{};  // by pitch class
    std::array<double, 24> fits_{};     // major keys by tonic pitch class, then minor
    bool enough_ = false;
};

// The notes' key over a file's key signature (fifths, or nothing when it has
// none): the key to write, or nothing to keep the file's (C when it has
// none). The file's key stays unless the notes fit another clearly better;
// C, for a file without a signature, unless they fit another better or C's
// scale leaves out more of them.
std::optional<KeyGuess> correctedKey(std::span<const HeardNote> notes,
                                     std::optional<int> fileFifths);

// "1=G", "1=bE"; with "（E 小调）" after it for a minor key.
std::string keyName(const KeyGuess& key);

}  // namespace lumora
