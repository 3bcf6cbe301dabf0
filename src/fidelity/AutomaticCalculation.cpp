/*
 * Wraps the document's XCalculatable, if it has one, to switch automatic calculation. When the
 * document lacks it, both methods do nothing to the document, and whileOn() still runs its
 * callback.
 */
#include "fidelity/AutomaticCalculation.h"

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

AutomaticCalculation::AutomaticCalculation(const Reference<lang::XComponent>& doc)
    : m_calculation(doc, UNO_QUERY)
{
}

void AutomaticCalculation::set(bool on, const std::function<void()>& beforeChange)
{
    // Returns early when nothing would change, so `beforeChange` runs only before a real switch.
    if (!m_calculation.is() || bool(m_calculation->isAutomaticCalculationEnabled()) == on)
        return;
    if (beforeChange)
        beforeChange();
    m_calculation->enableAutomaticCalculation(on);
}

void AutomaticCalculation::whileOn(const std::function<void(bool heldOff)>& calculate)
{
    // Calculation counts as held off only when the interface exists and is off; only then is it
    // switched on here and back off after.
    const bool held = m_calculation.is() && !m_calculation->isAutomaticCalculationEnabled();
    if (held)
        m_calculation->enableAutomaticCalculation(true);
    calculate(held);
    if (held)
        m_calculation->enableAutomaticCalculation(false);
}
