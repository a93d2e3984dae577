// The function help pane: the program hands over the help as a string value
// and the argument to stress as a number; nothing it passes is run as script.

function tarnwickShowHelp(html) {
  document.body.innerHTML = typeof html === 'string' ? html : '';
}

// Spans whose id is "g" and a number belong to that argument (0: the name and
// the result); the one of the given argument is bold, the others normal.
function tarnwickHighlight(argument) {
  var spans = document.getElementsByTagName('span');
  for (var i = 0; i < spans.length; ++i) {
    var id = spans[i].id;
    if (id.length < 2 || id.charAt(0) !== 'g' || id.charAt(1) < '0' || id.charAt(1) > '9')
      continue;
    spans[i].style.fontWeight = parseInt(id.substring(1), 10) === argument ? 'bold' : 'normal';
  }
}
