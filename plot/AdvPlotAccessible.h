#pragma once
// The plot as accessibility tools see it: a chart named by its title whose
// description is the read-out texts it shows, one per line.

// Lets Qt's accessibility find the plot's interface (done by every plot).
void InstallAdvPlotAccessibility();
