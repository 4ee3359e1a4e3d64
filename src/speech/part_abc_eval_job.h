#pragma once
// The scoring job of one recorded oral-test answer of Part A, Part B or the information points:
// queued by SpeechEvalHandler::onSpeechEvalPartAbc on the engine's evaluation pool, it scores the
// recording with the scoring library against the answer slot's expected texts and answers the
// page from the pool thread. Stateless; the library calls are serialised by CallTarnwick.

namespace core {
class RunningEngine;
}

namespace speech {

// Pool thread. Serves the evaluation job jobId of engine (unit type, unit id, recording id and
// record key in its record) and removes its record; nothing happens when there is no record.
//
// The unit's list.xml ("unit_zip_dl/<type>/<id>") names the dictionary (dicUrl) and holds the
// slot whose secId.itemId.recId is the record key: its evalType ("PA" Part A, "PB" Part B,
// anything else the information points), its full mark (recScore) and its expected texts
// (evalTxt). With a type, at least one text and a dictionary inside the unit folder, the
// library scores the first channel of "temp/<recording id>.wav" (no samples when the id is not a
// UUID, the file cannot be read or is not 16-bit PCM at 16000 Hz in one or two channels), with
// the model "qvdhmms.dll" and the cache folder "gorvane" of the program folder.
//
// Answers the request's name with three texts: the score, the slot's evalType as found ("" when
// no slot has the key) and a message. The score is the total of the library's result text
// scaled to the full mark (Part A total / 20, Part B total * 0.5, information points total / 24,
// times the full mark), printed as a stream prints a double ("7", "1.5", "3.33333"); 0 when the
// result text is not of its type's form. It is "0.0" when nothing was scored: list.xml missing,
// no slot, no type, no text or no usable dictionary (message ""), the library failing (its
// message), or a full mark of 0 or below (the library's message, "" after a success).
void PartAbcEvalJob(core::RunningEngine& engine, int jobId);

}  // namespace speech
