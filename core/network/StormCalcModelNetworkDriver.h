#pragma once
#include "network/NetworkCalc.h"
#include "network/NetworkCalcState.h"
#include "network/NetworkRowForm.h"

namespace pluvenor {

class StormCalcModel;

// The network calculation's view of the main window's model: the record is the model's
// AllData; a segment's intensity is the calculation engine's for mode 4 with the model's
// place, formula choice and boxes, whatever mode the model is in (the command line).
class StormCalcModelNetworkDriver final : public NetworkDriver {
public:
    explicit StormCalcModelNetworkDriver(StormCalcModel &model) : m_model(model) { }

    TAllData &record() override;
    QString defaultSlopeText() const override;
    bool readT1(double &t1Minutes) override;
    SegmentIntensity intensityFor(const SegmentValues &segment) override;
    NetworkCalcSettings calcSettings() override;
    TPipeMaterial loadPipeMaterial(const QString &name) override;

private:
    StormCalcModel &m_model;
};

// The settings of the main window a calculation of the table depends on, as they stand.
// Throws pluvenor::Error when the database cannot be read.
NetworkCalcSettings NetworkCalcSettingsOf(StormCalcModel &model);

// The table's state against the main window's settings now. The settings are read only when
// there is a calculation to compare them with: the window asks after every keystroke.
NetworkCalcState NetworkCalcStateOf(const NetworkTable &table, StormCalcModel &model);

// The formula text of a segment whose intensity came from the city's intensity table.
QString TabulatedIntensityText(const QString &province, const QString &city);

// The row dialog's defaults from the main window's mode-4 boxes.
NetworkRowDefaults NetworkRowDefaultsOf(const StormCalcModel &model);
// The row dialog's material loader over the model's pipe catalogue.
PipeMaterialLoader NetworkMaterialLoaderOf(StormCalcModel &model);

} // namespace pluvenor
