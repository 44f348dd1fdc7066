#pragma once

class menu_panel_widget;

// Lays the menu's buttons out again, at its top level, whenever its area
// takes a new size (the first show included).
void follow_menu_size(menu_panel_widget* menu);
