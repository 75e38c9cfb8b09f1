// The fields of the settings record, in the order they stand in varnidex.hst.
// This list is the one description of the file format: offsets, accessors,
// defaults and names are all derived from it.
#pragma once

// X(name, kind, default...) with kind one of
//   Int16      a signed 16-bit word
//   Flag       a 16-bit word, 0 = no, anything else = yes
//   Real       an IEEE 754 double in 8 bytes
//   RaceInt16  11 signed words, one per race
//   RaceState  11 three-state words (0 no, 1 yes, 2 never), one per race
// A per-race field lists its 11 defaults in race order.
#define VARNIDEX_FIELDS(X)                                                        \
  X(stargates_enabled, Flag, 1)                                                   \
  X(stargate_cost_tritanium, Int16, 100)                                          \
  X(stargate_cost_duranium, Int16, 150)                                           \
  X(stargate_cost_molybdenum, Int16, 300)                                         \
  X(stargate_cost_supplies, Int16, 200)                                           \
  X(stargate_cost_mc, Int16, 500)                                                 \
  X(stargate_max_range, Int16, 1500)                                              \
  X(stargate_base_range, Int16, 400)                                              \
  X(stargate_prop_factor, Real, 1.2)                                              \
  X(stargate_armor, Int16, 100)                                                   \
  X(fighter_gather, Flag, 1)                                                      \
  X(fighter_attack, Flag, 1)                                                      \
  X(fighter_bomb, Flag, 1)                                                        \
  X(fighter_patrol, Flag, 1)                                                      \
  X(fighter_transfer, Flag, 1)                                                    \
  X(fighter_range, Int16, 150)                                                    \
  X(fighter_skill, RaceInt16, 100, 110, 95, 100, 100, 60, 90, 105, 125, 130, 150) \
  X(ramscoop_efficiency, Int16, 20)                                               \
  X(sunscoop_enable, Flag, 1)                                                     \
  X(sunscoop_efficiency, Int16, 100)                                              \
  X(nova_chance, Int16, 1)                                                        \
  X(nova_delay, Int16, 10)                                                        \
  X(cmrd_enable, Flag, 1)                                                         \
  X(cmrd_race, RaceState, 2, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0)                        \
  X(cmrd_cost, Int16, 3000)                                                       \
  X(cmrd_save_defense, Int16, 50)                                                 \
  X(hfid_enable, Flag, 1)                                                         \
  X(hfid_race, RaceState, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0)                        \
  X(hfid_cost, Int16, 8000)                                                       \
  X(hfid_save_defense, Int16, 100)                                                \
  X(beam_enable, Flag, 1)                                                         \
  X(beam_fuel_usage, Int16, 400)                                                  \
  X(maintenance_ships, Flag, 1)                                                   \
  X(self_destruction, Flag, 1)                                                    \
  X(tholian_free_torps, Int16, 2)                                                 \
  X(fighter_fuel_usage, Int16, 10)                                                \
  X(robships_fax_immune, Flag, 0)                                                 \
  X(space_torp_cost, RaceInt16, 0, 0, 5, 5, 5, 0, 5, 0, 0, 0, 0)                  \
  X(longrange_torps, Flag, 1)                                                     \
  X(missile_range, Int16, 150)                                                    \
  X(missile_hit_ratio, Int16, 100)                                                \
  X(missile_range_influence, Int16, 100)                                          \
  X(missile_tech_influence, Int16, 100)                                           \
  X(missile_damage, Int16, 100)
