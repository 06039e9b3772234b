import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "VELMOR"
    visible: true
    color: "#1A2233"
}
