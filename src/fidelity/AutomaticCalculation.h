#pragma once

#include <functional>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>

// A document's automatic calculation, which VolatileFormulaResults holds off while
// the results the workbook holds are kept; the steps after it that need a
// formula calculated switch it on for that alone. Runs on the office thread.
class AutomaticCalculation {
public:
    explicit AutomaticCalculation(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);

    // Switches it on or off; `beforeChange` is called first, when it changes.
    void set(bool on, const std::function<void()>& beforeChange = {});
    // Runs `calculate`, with automatic calculation on: when it is held off,
    // it is switched on for it and off again after. `calculate` is told
    // whether it was held off.
    void whileOn(const std::function<void(bool heldOff)>& calculate);

private:
    com::sun::star::uno::Reference<com::sun::star::sheet::XCalculatable> m_calculation;
};
