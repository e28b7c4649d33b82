// Unit conversions of one value, reached as Zol::CtoF and the like.
#pragma once

namespace ZOL {

// Lengths: FT feet, M metres, KM kilometres, MI and SM statute miles, NM nautical miles, CM, MM, IN.
// Pressure: MB millibars, IN inches of mercury. Speeds: KT knots, KMH, MPH, MPS.
class Convert {
public:
  static constexpr float kFootM = 0.3048f;          // international foot
  static constexpr float kInchCM = 2.54f;           // international inch
  static constexpr float kStatuteMileKM = 1.609344f;
  static constexpr float kNauticalMileKM = 1.852f;
  static constexpr float kInchHgMB = 33.8638866667f;  // one inch of mercury at 0 C in millibars

  static inline float CtoF(float c) { return c * 9.0f / 5.0f + 32.0f; }
  static inline float CtoK(float c) { return c + 273.15f; }
  static inline float FtoC(float f) { return (f - 32.0f) * 5.0f / 9.0f; }
  static inline float FtoK(float f) { return (f - 32.0f) * 5.0f / 9.0f + 273.15f; }
  static inline float KtoC(float k) { return k - 273.15f; }
  static inline float KtoF(float k) { return (k - 273.15f) * 9.0f / 5.0f + 32.0f; }

  static inline float FTtoM(float ft) { return ft * kFootM; }
  static inline float MtoFT(float m) { return m / kFootM; }
  static inline float MtoMI(float m) { return m / (kStatuteMileKM * 1000.0f); }
  static inline float CMtoIN(float cm) { return cm / kInchCM; }
  static inline float INtoCM(float in) { return in * kInchCM; }
  static inline float INtoMM(float in) { return in * kInchCM * 10.0f; }
  static inline float MMtoIN(float mm) { return mm / (kInchCM * 10.0f); }
  static inline float KMtoNM(float km) { return km / kNauticalMileKM; }
  static inline float KMtoSM(float km) { return km / kStatuteMileKM; }
  static inline float NMtoFT(float nm) { return nm * kNauticalMileKM * 1000.0f / kFootM; }
  static inline float NMtoKM(float nm) { return nm * kNauticalMileKM; }
  static inline float NMtoSM(float nm) { return nm * kNauticalMileKM / kStatuteMileKM; }
  static inline float SMtoKM(float sm) { return sm * kStatuteMileKM; }
  static inline float SMtoNM(float sm) { return sm * kStatuteMileKM / kNauticalMileKM; }

  static inline float INtoMB(float in) { return in * kInchHgMB; }
  static inline float MBtoIN(float mb) { return mb / kInchHgMB; }

  static inline float KMHtoKT(float kmh) { return kmh / kNauticalMileKM; }
  static inline float KTtoKMH(float kt) { return kt * kNauticalMileKM; }
  static inline float KTtoMPH(float kt) { return kt * kNauticalMileKM / kStatuteMileKM; }
  static inline float KTtoMPS(float kt) { return kt * kNauticalMileKM / 3.6f; }
  static inline float MPHtoKT(float mph) { return mph * kStatuteMileKM / kNauticalMileKM; }
  static inline float MPStoKT(float mps) { return mps * 3.6f / kNauticalMileKM; }
  static inline float MPHtoMPS(float mph) { return mph * kStatuteMileKM / 3.6f; }
  static inline float MPStoMPH(float mps) { return mps * 3.6f / kStatuteMileKM; }
};

}  // namespace ZOL
