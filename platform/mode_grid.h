#pragma once
// The 20 resolutions of the refresh-rate grid, as resolution keys, in row
// order.
#include <QStringList>

inline QStringList gridResolutions() {
    return {"320,200",  "320,240",   "400,300",   "512,384",   "640,400",   "640,480",  "720,480",
            "800,600",  "848,480",   "960,720",   "1024,768",  "1152,864",  "1280,960", "1280,1024",
            "1600,900", "1600,1024", "1600,1200", "1920,1080", "1920,1440", "2048,1536"};
}
