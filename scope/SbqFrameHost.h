#pragma once
// The oscilloscope frame as its acquisition pane sees it: the frame's
// sources, pipeline trigger, views manager, frame grab and USB source, and
// the application's USB device manager. NewAcquisitionPane makes the pane
// that the frame docks as "属性设置" (the pane owns its host).

class CSbqMainFrm;
class CSbqPropertyCtrl;

CSbqPropertyCtrl* NewAcquisitionPane(CSbqMainFrm* frame);
