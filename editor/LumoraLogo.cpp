/*
 * Holds the logo artwork as one raw SVG string literal and turns it into a JUCE drawable on
 * request. The raw literal keeps the markup exactly as written, so its quotes and line breaks need
 * no escaping. The wave path sits once in the definitions and is drawn twice through use elements,
 * so its points are stored only once. The byte count is fixed at compile time from the array.
 * createDrawable parses the text again on every call, so each caller owns a separate drawable.
 */
#include "editor/LumoraLogo.h"

namespace LumoraLogo
{
// A ring with a wave of rising frequency across it, and arrows up and down.
// The wave is drawn twice, a wide light stroke under a narrow dark one.
const char svgData[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.1" width="400" height="300" viewBox="0 0 400 300">
  <defs>
    <linearGradient id="ring" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#FFC24F"/>
      <stop offset="1" stop-color="#E07800"/>
    </linearGradient>
    <radialGradient id="glow" cx="0.5" cy="0.42" r="0.6">
      <stop offset="0" stop-color="#FFFFFF" stop-opacity="0.55"/>
      <stop offset="1" stop-color="#FFD28A" stop-opacity="0.08"/>
    </radialGradient>
    <path id="wave" d="M28.0 150.0 L30.5 150.0 L32.9 149.9 L35.4 149.7 L37.8 149.3 L40.3 148.9 L42.7 148.2 L45.2 147.5
             L47.7 146.5 L50.1 145.4 L52.6 144.2 L55.0 142.9 L57.5 141.5 L59.9 139.9 L62.4 138.4 L64.9 136.8
             L67.3 135.2 L69.8 133.7 L72.2 132.3 L74.7 131.0 L77.1 129.9 L79.6 129.0 L82.1 128.3 L84.5 128.0
             L87.0 128.0 L89.4 128.4 L91.9 129.1 L94.3 130.3 L96.8 132.0 L99.3 134.1 L101.7 136.7 L104.2 139.8
             L106.6 143.3 L109.1 147.3 L111.5 151.6 L114.0 156.3 L116.5 161.3 L118.9 166.5 L121.4 171.8 L123.8 177.2
             L126.3 182.5 L128.7 187.6 L131.2 192.5 L133.7 197.0 L136.1 200.9 L138.6 204.2 L141.0 206.7 L143.5 208.4
             L145.9 209.1 L148.4 208.7 L150.9 207.1 L153.3 204.4 L155.8 200.5 L158.2 195.3 L160.7 189.0 L163.1 181.7
             L165.6 173.3 L168.1 164.1 L170.5 154.3 L173.0 144.0 L175.4 133.6 L177.9 123.2 L180.3 113.3 L182.8 104.0
             L185.3 95.7 L187.7 88.7 L190.2 83.3 L192.6 79.7 L195.1 78.1 L197.5 78.7 L200.0 81.6 L202.5 86.7
             L204.9 94.0 L207.4 103.2 L209.8 114.2 L212.3 126.6 L214.7 139.9 L217.2 153.7 L219.7 167.4 L222.1 180.4
             L224.6 192.2 L227.0 202.1 L229.5 209.8 L231.9 214.7 L234.4 216.6 L236.9 215.3 L239.3 210.9 L241.8 203.4
             L244.2 193.3 L246.7 181.1 L249.1 167.3 L251.6 152.9 L254.1 138.5 L256.5 125.2 L259.0 113.7 L261.4 104.8
             L263.9 99.0 L266.3 96.7 L268.8 98.1 L271.3 103.1 L273.7 111.2 L276.2 121.9 L278.6 134.2 L281.1 147.1
             L283.5 159.7 L286.0 170.9 L288.5 179.7 L290.9 185.5 L293.4 187.8 L295.8 186.6 L298.3 182.1 L300.7 174.8
             L303.2 165.7 L305.7 155.7 L308.1 145.9 L310.6 137.4 L313.0 131.0 L315.5 127.3 L317.9 126.6 L320.4 128.7
             L322.9 133.1 L325.3 139.0 L327.8 145.5 L330.2 151.8 L332.7 156.9 L335.1 160.3 L337.6 161.6 L340.1 161.1
             L342.5 159.0 L345.0 156.0 L347.4 152.7 L349.9 149.7 L352.3 147.7 L354.8 146.6 L357.3 146.6 L359.7 147.3
             L362.2 148.3 L364.6 149.3 L367.1 149.9 L369.5 150.1 L372.0 150.0"/>
  </defs>
  <circle cx="200" cy="150" r="116" fill="url(#glow)" stroke="url(#ring)" stroke-width="16"/>
  <circle cx="200" cy="150" r="96" fill="none" stroke="#E07800" stroke-opacity="0.35" stroke-width="2"/>
  <path d="M318 58 L338 38 L358 58 M338 38 L338 84" fill="none" stroke="#E07800" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M42 242 L62 262 L82 242 M62 262 L62 216" fill="none" stroke="#E07800" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>
  <use xlink:href="#wave" fill="none" stroke="#FFFFFF" stroke-opacity="0.75" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>
  <use xlink:href="#wave" fill="none" stroke="#303030" stroke-width="4.5" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
)svg";

// sizeof counts the literal's terminating null byte, and the minus one leaves it out, so the count
// ends with the line break after the closing svg tag.
const int svgDataSize = static_cast<int>(sizeof(svgData) - 1);

// Each call returns a new object, so a caller may move, scale or alter its drawable without
// changing any other caller's copy.
std::unique_ptr<juce::Drawable> createDrawable()
{
    // The length is passed explicitly, so the parser stops at the last character of the SVG and
    // never reads the terminating null; the cast to size_t keeps the value because svgDataSize is
    // the array size less one and so never negative.
    return juce::Drawable::createFromImageData(svgData, static_cast<size_t>(svgDataSize));
}
} // namespace LumoraLogo
