#pragma once

// Field names of the configuration table, for code that reads or writes it by name.

namespace pevo::fields::PEVOCFG {
inline constexpr char CFGKEY[] = "CFGKEY";
inline constexpr char CFGLABEL[] = "CFGLABEL";
inline constexpr char CFGINFO[] = "CFGINFO";
inline constexpr char CFGDEFAULT[] = "CFGDEFAULT";
inline constexpr char TFVALUE[] = "TFVALUE";
inline constexpr char VALUE[] = "VALUE";
} // namespace pevo::fields::PEVOCFG
