// The device window's list when it is full, offscreen:
//  - DeviceWindowShowsAFullList: the rows shown afresh, as after each piece of news while a
//    flood of frames keeps the list at its most devices (4096), one device changed each time.

#include "assign/device_list.h"
#include "net/maker_registry.h"
#include "ui/device_finder.h"
#include "ui/qt/device_window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

class NoSearch final : public DeviceSearch {
public:
    void Search(DeviceSearchReport& /*report*/, const std::function<bool()>& /*stop*/) override {}
};

std::vector<DeviceRow> FullList() {
    std::vector<DeviceRow> rows(DeviceList::kMostDevices);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DeviceRow& row = rows[i];
        row.device.mac = {0x02,
                          0x51,
                          0x00,
                          0x00,
                          static_cast<std::uint8_t>(i >> 8),
                          static_cast<std::uint8_t>(i)};
        char cell[64];
        std::snprintf(cell, sizeof cell, "02-51-00-00-%02zX-%02zX", (i >> 8) & 0xFF, i & 0xFF);
        row.cells = {
            cell, "locally administered", "10.91.0.1", "ARP probe", "device-name", "eth0", "now",
            ""};
    }
    return rows;
}

void DeviceWindowShowsAFullList(benchmark::State& state) {
    NoSearch search;
    MakerRegistry makers;
    DeviceWindow window(
        search, makers, [](const DevicePick&) {}, [](const std::string&) {});
    window.show();
    std::vector<DeviceRow> rows = FullList();
    std::size_t changed = 0;
    for (auto _ : state) {
        rows[changed++ % rows.size()].cells[6] = "just now";
        window.ShowRows(rows);
        QCoreApplication::processEvents(); // the repaint the news brings
    }
}

BENCHMARK(DeviceWindowShowsAFullList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
