// Identifiers of the plug-in's dialogs, controls, icons and bitmap. The resource script and the
// forms both include this file, so it holds only #define lines of plain numbers: windres reads
// nothing else, and no Windows header is needed to use them.
#ifndef MP3_RESOURCES_RESOURCE_IDS_H
#define MP3_RESOURCES_RESOURCE_IDS_H

// Dialogs
#define IDD_SETTINGS_PANEL 101  // the child panel the host embeds
#define IDD_ADVANCED 113        // the modal advanced dialog

// Images
#define IDB_LAME_LOGO 114        // 100 x 36, 8 bits per pixel, magenta background
#define IDI_HELP 118             // the help button's question mark
#define IDI_CHANNELS 119         // beside the channel list's entries
#define IDI_FREQUENCY 120        // beside the frequency list's entries

// Settings panel (dialog 101)
#define IDC_ENCODING_MODE 1003   // drop-down list of the encoding modes
#define IDC_ADVANCED 1006        // "Advanced" button
#define IDC_HIGH_QUALITY_END 1007  // text at the slider's right end
#define IDC_LOW_QUALITY_END 1008   // text at the slider's left end
#define IDC_MODE_SLIDER 1011     // quality or bit rate
#define IDC_MODE_LABEL 1012      // what the slider's position means

// Advanced dialog (dialog 113); its OK and Cancel keep the system's IDOK and IDCANCEL values, so
// that Enter and Escape reach them.
#define IDC_ADVANCED_OK 1
#define IDC_ADVANCED_CANCEL 2
#define IDC_CRC 1013
#define IDC_COPYRIGHT 1014
#define IDC_ORIGINAL 1015
#define IDC_FORCE_ISO 1016
#define IDC_FREQUENCY 1017
#define IDC_CHANNELS 1018
#define IDC_EXTRA_OPTIONS 1019
#define IDC_PREVIEW 1020
#define IDC_QUALITY 1021

// Texts that no code addresses
#define IDC_UNNAMED_TEXT (-1)

#endif
