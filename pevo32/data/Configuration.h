#pragma once

#include "data/ProgramState.h"

namespace pevo {

class Dataset;

// Reading and writing the PEVOCFG rows. A row is the first whose CFGKEY (and CFGLABEL, for the
// pair rows) matches; a missing row or an unreadable value counts as empty, zero or off.
class Configuration {
public:
    explicit Configuration(Dataset& tPevoCfg) : m_cfg(tPevoCfg) { }

    // Window creation: PANEL, TBARS, KESTO, SMBUS, MFINE, DRVIK, SIZE.
    void loadCreationSettings(Settings& s);
    // Window display: VERS (stored when empty), ADCAP, ADMIN, ADIND.
    void loadDisplaySettings(Settings& s, const QString& programVersion);
    // What the calculation reads (creation settings, ADCAP, ADMIN, ADIND), writing nothing back.
    void loadCalculationSettings(Settings& s);

    // Finds the compliance-review program; true when Tolvo.exe is present (locate then disabled).
    bool FindTolvoProgram(Settings& s);
    // The folder the configuration names for the compliance-review program (TolvoDataPath).
    QString tolvoFolder();
    // The locate command's choice; true when Tolvo.exe is present in the chosen folder.
    bool storeTolvoFolder(Settings& s, const QString& folder);

    void storeShowToolbars(bool on);
    void storeInspectionImport(bool on);
    void storeWindow(int width, int height, bool panelRight);

    // Applies the SIZE rule to stored texts; 0 keeps the designed size.
    static void sizeRule(const QString& width, const QString& height, int* w, int* h);

private:
    void loadFineAmounts(Settings& s);
    bool locateRow(const QString& key, const QString& label = QString());
    void editRow(const QString& key, const QString& label = QString());
    QString text(const QString& field) const;
    double number(const QString& field, double fallback = 0.0) const;
    Dataset& m_cfg;
};

} // namespace pevo
