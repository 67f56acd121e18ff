// Engine sounds of the starter pack, written as loose files beside the game: for each
// engine character a SOUNDTABLE of recorded firing cycles (one cycle per raw 16-bit
// sample, one sample per rpm and load cell) and the class ".braap" file naming it.
//
// A cycle is what one firing sounds like at the cell's rpm, recorded at 44100 Hz: the
// exhaust blowdown pulse, the ringing of the header and silencer (damped resonances),
// a burst of combustion noise, and for the four-stroke the intake and valve gear in the
// second revolution. Load raises the pulse and the noise and brightens the pulse.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/pack.h"

namespace {

const double kPi = 3.14159265358979323846;
const int kRate = 44100;

struct Resonance {
  double hz, decay_ms, gain;
};

struct Character {
  const char *id;              // file stem
  const char *cls;             // class file "@default<cls>.braap"
  double firing_factor;        // firings per revolution
  double rpm_first, rpm_step;
  int rows;
  double pulse_ms;             // rise time of the blowdown pulse at full load
  Resonance ring[3];
  double noise, noise_ms, noise_bright;  // combustion noise: level, decay, high-pass share
  double intake;               // four-stroke intake and valve gear in the second half
  double level;                // peak level of the loudest cell
  const char *braap_head;      // pipe and load lines
  double jitter_rpm;           // spread of the firing-to-firing rpm variation
};

const Character kCharacters[] = {
    {"250f", "250f", 0.5, 1500, 1500, 9, 0.55,
     {{95, 11, 1.0}, {310, 4.5, 0.55}, {1450, 1.2, 0.18}},
     0.55, 7.0, 0.35, 0.22, 0.62,
     "# Four-stroke 250: one firing every second revolution; a long header and a\n"
     "# silencer give the deep thump.\n"
     "pipe 5 0.918207 -0.85 0 15\n"
     "minrpm 1000\n"
     "lowtorque -2.5\n"
     "hightorque 2.5\n",
     45},
    {"125", "125", 1.0, 2000, 1500, 9, 0.30,
     {{240, 4.0, 0.55}, {880, 2.6, 1.0}, {2350, 0.9, 0.35}},
     0.60, 5.0, 0.6, 0.0, 0.58,
     "# Two-stroke 125: a firing every revolution; the expansion chamber rings.\n"
     "pipe 1.75 0.3 -0.75 0 15\n"
     "minrpm 1000\n"
     "lowtorque -3.5\n"
     "hightorque 3.5\n",
     60},
    {"50", "50", 1.0, 2000, 1500, 9, 0.22,
     {{420, 3.0, 0.45}, {1350, 2.0, 1.0}, {3300, 0.7, 0.4}},
     0.65, 4.0, 0.7, 0.0, 0.5,
     "# Two-stroke 50: small, high and buzzy.\n"
     "pipe 1.75 0.3 -0.75 0 15\n"
     "minrpm 1000\n"
     "lowtorque -3.5\n"
     "hightorque 1.5\n",
     70},
};

const double kLoads[3] = {0, 0.5, 1};

// Deterministic noise (xorshift), uniform in -1..1.
struct Noise {
  uint32_t s;
  double next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (double)s / 2147483648.0 - 1.0;
  }
};

// One firing cycle of n samples for a character at an rpm and a load.
std::vector<double> cycle(const Character &c, double rpm, double load, uint32_t seed) {
  int n = (int)lround(kRate * 60.0 / (rpm * c.firing_factor));
  std::vector<double> out((size_t)n, 0.0);
  double T = (double)n / kRate;
  double drive = 0.35 + 0.65 * load;
  // A harder firing is a sharper pulse.
  double rise = c.pulse_ms * (1.6 - 0.6 * load) / 1000.0;
  Noise z{seed * 2654435761u + 12345u};
  double lp = 0, hp_prev = 0;
  for (int k = 0; k < n; k++) {
    double t = (double)k / kRate;
    // Blowdown: a quick pressure pulse.
    double u = t / rise;
    double pulse = u * exp(1.0 - u);
    double x = 0.8 * drive * pulse;
    // The pipe rings after the pulse; decays are cut to the cycle at high rpm.
    for (const Resonance &r : c.ring) {
      double tau = fmin(r.decay_ms / 1000.0, T / 3.0);
      double env = (1.0 - exp(-t / (rise * 0.7))) * exp(-t / tau);
      x += drive * r.gain * env * sin(2 * kPi * r.hz * t);
    }
    // Combustion and flow noise, low-passed and partly high-passed for rasp.
    double w = z.next();
    lp += 0.35 * (w - lp);
    double hp = w - hp_prev;
    hp_prev = w;
    double nz = (1.0 - c.noise_bright) * lp * 2.2 + c.noise_bright * hp * 0.5;
    double nenv = exp(-t / fmin(c.noise_ms / 1000.0, T / 2.5));
    x += c.noise * (0.25 + 0.75 * load) * nenv * nz;
    // A steady breath of flow noise through the whole cycle.
    x += 0.06 * (0.3 + load) * lp;
    if (c.intake > 0) {
      // Second revolution: intake honk and the valve gear's tick.
      double ph = (double)k / n;
      if (ph > 0.5) {
        double ti = t - T * 0.5;
        double env = exp(-ti / fmin(0.006, T / 6.0)) * (0.5 + 0.5 * load);
        x += c.intake * env * (sin(2 * kPi * 180 * ti) + 0.5 * lp);
      }
      if (ph > 0.25 && ph < 0.25 + 0.0015 / T + 1e-9) x += 0.08 * w;
    }
    // The cycle ends where the next firing begins: fade the last tenth to rest.
    double ph = (double)k / n;
    if (ph > 0.9) x *= 0.5 + 0.5 * cos(kPi * (ph - 0.9) / 0.1);
    out[(size_t)k] = x;
  }
  return out;
}

void write_raw(PackCtx *ctx, const std::string &name, const std::vector<double> &x, double scale) {
  std::vector<uint8_t> bytes;
  bytes.reserve(x.size() * 2);
  for (double v : x) {
    long s = lround(v * scale * 32767.0);
    s = s > 32767 ? 32767 : s < -32768 ? -32768 : s;
    uint16_t u = (uint16_t)(int16_t)s;
    bytes.push_back((uint8_t)(u & 0xFF));
    bytes.push_back((uint8_t)(u >> 8));
  }
  pack_write_file(ctx, name.c_str(), bytes.data(), bytes.size());
}

std::string number(double v) {
  char b[32];
  snprintf(b, sizeof b, "%g", v);
  return b;
}

void write_character(PackCtx *ctx, const Character &c) {
  std::vector<std::vector<double>> cells;
  double peak = 0;
  for (int i = 0; i < c.rows; i++)
    for (int j = 0; j < 3; j++) {
      cells.push_back(cycle(c, c.rpm_first + i * c.rpm_step, kLoads[j], (uint32_t)(i * 3 + j + 1)));
      for (double v : cells.back()) peak = fmax(peak, fabs(v));
    }
  double scale = c.level / peak;
  std::string table = "SOUNDTABLE " + std::to_string(c.rows) + " 3\n";
  for (int i = 0; i < c.rows; i++) table += (i ? " " : "") + number(c.rpm_first + i * c.rpm_step);
  table += "\n0 0.5 1\n";
  for (int i = 0; i < c.rows; i++)
    for (int j = 0; j < 3; j++) {
      std::string raw = std::string("sounds/") + c.id + "_" + std::to_string(i) + "_" +
                        std::to_string(j) + ".raw";
      write_raw(ctx, raw, cells[(size_t)(i * 3 + j)], scale);
      table += "-1 1 @" + raw + "\n";
    }
  std::string table_name = std::string("sounds/engine_") + c.id + ".table";
  pack_write_text(ctx, table_name.c_str(), table.c_str());

  // The firing-to-firing variation of a real engine: a fixed list of small rpm offsets
  // with no overall drift.
  std::string bias = "bias";
  Noise z{0x9E3779B9u ^ (uint32_t)c.rows};
  double sum = 0;
  std::vector<double> b;
  for (int i = 0; i < 24; i++) {
    b.push_back(z.next() * c.jitter_rpm);
    sum += b.back();
  }
  for (double v : b) bias += " " + number((double)lround(v - sum / 24));  // no drift
  // And a proportional spread of about one per cent (29 entries, so that it does not
  // repeat in step with the bias list), averaging 1.
  std::string scales = "scale";
  std::vector<double> f;
  sum = 0;
  for (int i = 0; i < 29; i++) {
    f.push_back(z.next() * 0.012);
    sum += f.back();
  }
  for (double v : f) scales += " " + number(1.0 + (double)lround((v - sum / 29) * 10000) / 10000);
  std::string braap = std::string(c.braap_head) + bias + "\n" + scales + "\nsoundtable @" +
                      table_name + "\n";
  std::string braap_name = std::string("default") + c.cls + ".braap";
  pack_write_text(ctx, braap_name.c_str(), braap.c_str());
}

}  // namespace

void pack_sounds(PackCtx *ctx) {
  for (const Character &c : kCharacters) write_character(ctx, c);
}
