// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX) from the game's RT_DIALOG
// resources, the dialogs and controls made from them, and the modal loop.
#pragma once
#include <cstdint>
#include <vector>

// One control of a template.
struct dlg_item_template {
    uint32_t help_id;
    uint32_t ex_style;
    uint32_t style;
    int16_t x, y, cx, cy; // dialog units
    uint32_t id;
    int32_t class_ordinal; // -1 for a class given by name
    char class_name[64];
    int32_t title_ordinal; // -1 for a title given as text; an ordinal gives no window name
    char title[256];
    uint16_t data_size;
    uint32_t data; // guest address of the creation data, 0 without any
};

struct dlg_template {
    int32_t extended;
    uint32_t style;
    uint32_t ex_style;
    int16_t x, y, cx, cy;
    int32_t menu_ordinal; // -1 for a name
    char menu[64];
    int32_t class_ordinal;
    char class_name[64];
    char title[128];
    int32_t has_font;
    uint16_t point_size; // 8 without a font
    char typeface[64];
    std::vector<dlg_item_template> items;
};

// Reads one template-string field at *at (its bytes end before end) into a
// buffer of n bytes: characters above 255 become '?', the rest of a long
// string is skipped. An ordinal goes to *ordinal, -1 for a string. 0 when the
// field runs past end.
int rd_sz(uint64_t* at, uint64_t end, char* out, uint32_t n, int32_t* ordinal);
// Reads the template of size bytes at guest address; 0 when any of its
// fields, strings, items or creation data runs past its end.
int dlg_template_read(uint32_t address, uint32_t size, dlg_template* out);
// Makes the dialog and its controls from a template; its handle or 0.
uint32_t create_dialog(uint32_t instance, uint32_t address, uint32_t size, uint32_t parent, uint32_t proc,
                       uint32_t param, int modal);
// Forgets the class names kept in the fake area of the image bound before.
void dlg_templates_reset();
