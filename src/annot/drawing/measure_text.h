// Measurement texts of the drawing comments: the length of a line or polyline and the area of a
// polygon, scaled by the annotation's "Measure" ratio, written as the second line of its
// "Contents" with the unit of its first "D" entry.
#pragma once

class CPDE_Annot;
class IPDE_App;

// The length of "Vertices" (the open outline), else of the line "L"; rewrites "Contents" when
// the annotation has a "Measure" with a "D" entry. Answers the scaled length.
float UpdateLengthMeasureContents(IPDE_App* app, CPDE_Annot* annot);
// The area of the closed outline of "Vertices" (0 without); rewrites "Contents" as the length
// routine does. Answers the scaled area.
float UpdateAreaMeasureContents(IPDE_App* app, CPDE_Annot* annot);
