// Reads our demo chart sources (UTF-8 ".ckl" text in assets/patterns/) for the generators that
// make their music and pictures: header keys, notes with their ticks, and the tempo map that
// turns ticks into seconds the way the viewer's clock does (360 ticks a beat, tempo changes placed
// at 4 beats per measure number, a scroll tick being a tick divided by the "measure" value).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct ChartNote {
  int measure = 0;
  int lane = 0;
  int divisions = 0;  // grid length of its line
  int step = 0;       // 1-based grid position
  int tick = 0;       // scroll ticks, as the viewer computes them
  char kind = '1';
};

struct ChartTempo {
  double beat = 0;  // music beats from chart time zero
  double bpm = 120;
};

struct ChartSource {
  std::map<std::string, std::string> keys;  // header keys, the last line wins
  std::vector<ChartNote> notes;             // in file order, left to right within a line
  std::vector<ChartTempo> tempos;           // the "bpm" key first, then the "b" lines in order
  double measureScale = 1;
  double offset = 0;
};

// Splits one line into key and value: the key runs from the second character to the first ":",
// the value from there to the first ";". False when the line has no ":".
inline bool SplitChartLine(const std::string& line, std::string* key, std::string* value) {
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  size_t semi = line.find(';', colon);
  *key = line.substr(1, colon - 1);
  *value = line.substr(colon + 1, semi == std::string::npos ? std::string::npos : semi - colon - 1);
  return true;
}

// Reads a chart source; false (with a message) when it cannot be read or a line is malformed.
inline bool ReadChartSource(const std::string& path, ChartSource* chart) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  std::vector<std::pair<int, std::string>> tempoLines;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string key, value;
    if (line.empty() || !SplitChartLine(line, &key, &value)) continue;
    if (key == "p") {
      if (value.size() < 8 || value[3] != ':' || value[5] != ':') {
        std::fprintf(stderr, "%s: bad note line: %s\n", path.c_str(), line.c_str());
        return false;
      }
      int measure = std::atoi(value.substr(0, 3).c_str());
      int lane = value[4] - '0';
      std::string grid = value.substr(6);
      int n = static_cast<int>(grid.size());
      for (int k = 0; k < n; ++k) {
        if (grid[k] == '0' || grid[k] == '-') continue;
        ChartNote note;
        note.measure = measure;
        note.lane = lane;
        note.divisions = n;
        note.step = k + 1;
        note.tick = (measure - 1) * 1440 + (1440 / (n - 1)) * k;
        note.kind = grid[k];
        chart->notes.push_back(note);
      }
    } else if (key == "b") {
      // measure:tempo:grid; the first "1" of the grid places the change within the measure.
      std::stringstream parts(value);
      std::string measure, bpm, grid;
      std::getline(parts, measure, ':');
      std::getline(parts, bpm, ':');
      std::getline(parts, grid, ':');
      size_t one = grid.find('1');
      if (one == std::string::npos) {
        std::fprintf(stderr, "%s: tempo line without a 1: %s\n", path.c_str(), line.c_str());
        return false;
      }
      double denominator = static_cast<double>(grid.size()) + 1;
      double beat = 4 / (denominator - 1) * static_cast<double>(one) + (std::atof(measure.c_str()) - 1) * 4;
      chart->tempos.push_back({beat, std::atof(bpm.c_str())});
    } else {
      chart->keys[key] = value;
    }
  }
  double bpm = chart->keys.count("bpm") ? std::atof(chart->keys["bpm"].c_str()) : 0;
  if (bpm <= 0) {
    std::fprintf(stderr, "%s: no bpm\n", path.c_str());
    return false;
  }
  chart->tempos.insert(chart->tempos.begin(), ChartTempo{0, bpm});
  if (chart->keys.count("measure")) chart->measureScale = std::atof(chart->keys["measure"].c_str());
  if (chart->keys.count("offset")) chart->offset = std::atof(chart->keys["offset"].c_str());
  if (chart->measureScale <= 0) chart->measureScale = 1;
  return true;
}

inline std::string ChartKey(const ChartSource& chart, const std::string& key) {
  auto it = chart.keys.find(key);
  return it == chart.keys.end() ? std::string() : it->second;
}

// Music beats from chart time zero at which the sweep reaches a scroll tick.
inline double ChartBeatOfTick(const ChartSource& chart, int tick) {
  return tick * chart.measureScale / 360.0;
}

// Seconds from chart time zero to a beat (the tempo changes in beat order; before beat 0 the
// first tempo holds).
inline double ChartSecondsAtBeat(const ChartSource& chart, double beat) {
  const std::vector<ChartTempo>& t = chart.tempos;
  if (beat <= 0) return beat * 60 / t.front().bpm;
  double seconds = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    double start = i == 0 ? 0 : t[i].beat;
    double end = i + 1 < t.size() ? t[i + 1].beat : beat;
    if (beat <= start) break;
    seconds += (std::min(beat, end) - start) * 60 / t[i].bpm;
  }
  return seconds;
}

// The tempo in force at a beat.
inline double ChartBpmAtBeat(const ChartSource& chart, double beat) {
  double bpm = chart.tempos.front().bpm;
  for (const ChartTempo& t : chart.tempos) {
    if (t.beat <= beat) bpm = t.bpm;
  }
  return bpm;
}

// Index of the end of a hold ("2", "X": "3" or "x") or long segment ("R", "S": "s" or "6"):
// the next note of the same lane and measure with one of the end kinds; -1 when there is none.
inline int ChartPartner(const ChartSource& chart, int start, const std::string& endKinds) {
  const ChartNote& s = chart.notes[start];
  for (size_t j = start + 1; j < chart.notes.size(); ++j) {
    const ChartNote& n = chart.notes[j];
    if (n.lane == s.lane && n.measure == s.measure && endKinds.find(n.kind) != std::string::npos) {
      return static_cast<int>(j);
    }
  }
  return -1;
}

// Row offset of a chain node kind ("a"/"A" -3 ... "f"/"F" +3), 0 for any other kind.
inline int ChartRowOffset(char kind) {
  const std::string lower = "abczdef";
  const std::string upper = "ABCZDEF";
  size_t i = lower.find(kind);
  if (i == std::string::npos) i = upper.find(kind);
  return i == std::string::npos ? 0 : static_cast<int>(i) - 3;
}
