#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace pindle {

// Enumerations whose values are stored by their case names. Each one
// specialises CaseNames with its names in declaration order; the enumerators
// must run 0, 1, 2, … in that same order. New cases go at the end, and a name
// once stored is never changed: users' settings keep it.
template <typename E>
struct CaseNames;

template <typename E>
constexpr std::size_t caseCount()
{
    return CaseNames<E>::names.size();
}

// Every case in declaration order.
template <typename E>
constexpr std::array<E, caseCount<E>()> allCases()
{
    std::array<E, caseCount<E>()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

template <typename E>
QString caseName(E value)
{
    return QString::fromLatin1(CaseNames<E>::names.at(static_cast<std::size_t>(value)));
}

// The case with exactly this name (case matters), or nothing.
template <typename E>
std::optional<E> caseNamed(const QString& name)
{
    for (std::size_t i = 0; i < caseCount<E>(); ++i) {
        if (name == QLatin1String(CaseNames<E>::names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> caseNamed(const std::optional<QString>& name)
{
    return name ? caseNamed<E>(*name) : std::nullopt;
}

} // namespace pindle
