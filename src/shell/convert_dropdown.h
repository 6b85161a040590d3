// The main tool pane's "Convert" drop-down: the "Convert To" menu (6681). Bitmap, JPEG, PNG and
// TIFF go to the "ConvertPDF" module; GIF is written here, one file per page.
#pragma once

class CMainFrame;

// Shows the menu at the screen point and carries out the choice; the chosen command, 0 when the
// menu was dismissed or no document is active.
int gDropDownProc_ConvertPDFs(CMainFrame* frame, int x, int y);
