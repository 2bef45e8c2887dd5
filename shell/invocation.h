// The plug-in's life after registration: the process-wide message-box owner and task window,
// made on the first invocation and destroyed at termination.
#pragma once

class FCLamelloWindow;

// The task window, null before the first invocation and after termination.
FCLamelloWindow* GetTaskWindow();
