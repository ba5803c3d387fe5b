/*
 * Fills the two tables that Cos and Sin combine.
 */
#include "audio/resample/turn_table.h"

#include <algorithm>
#include <cmath>

// block_ is declared first, so the tables can use it; the minimum of 1 avoids dividing by zero.
// For most = 10 it is 4: starts 0, 4, 8, rests 0 to 3.
TurnTable::TurnTable(long double step, std::size_t most)
    : block_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(most)))))),
      start_(Turns(step, most / block_ + 1, block_)),
      rest_(Turns(step, block_, 1)) {}

std::vector<TurnTable::Turn> TurnTable::Turns(long double step, std::size_t count,
                                              std::size_t stride) {
    std::vector<Turn> turns(count);
    for (std::size_t i = 0; i < count; ++i) {
        const long double angle = step * static_cast<long double>(i * stride);
        turns[i] = {static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle))};
    }
    return turns;
}
